// Strings that differ only by a trailing blank and a line feed in the new version.
public class Message {
    static String error() { return "Error: "; }

    static String lines() { return "one\ntwo\n"; }

    static String kept() { return "kept "; }
}
