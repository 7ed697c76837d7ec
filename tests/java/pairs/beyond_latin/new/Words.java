// Names and strings beyond Latin-1; the new version renames a method and changes a string.
public class Words {
    static int итого(int a, int b) { return a + b; }

    static String save() { return "删除"; }

    static String same() { return "déjà vu"; }
}
