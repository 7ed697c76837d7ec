// Fields of several types, overloaded methods, a constructor and a static initialiser.
public class Members {
    static int count;
    private final String name;
    protected long[][] grid = new long[2][3];
    static final float RATE = 1.5f;

    static {
        count = 7;
    }

    Members(String name) {
        this.name = name;
    }

    int size() {
        return name.length();
    }

    int size(int extra) {
        return size() + extra;
    }

    static double size(double a, boolean twice) {
        return twice ? a * 2 : a;
    }

    Object[] all(char c, byte b, short s) {
        try {
            return new Object[] {name, c, b, s, grid};
        } catch (RuntimeException e) {
            return null;
        }
    }
}
