// Names and strings beyond Latin-1; the new version renames a method and changes a string.
public class Words {
    static int сумма(int a, int b) { return a + b; }

    static String save() { return "保存"; }

    static String same() { return "déjà vu"; }
}
