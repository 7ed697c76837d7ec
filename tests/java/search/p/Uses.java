// Constructors, arrays and the class itself used by instructions; a class named only where no
// instruction is (its throws and its catch); texts beyond Latin-1, with a line feed and ESC, and
// one that holds a word twice.
package p;

public class Uses implements Runnable {
    Object[] made;

    Uses() throws java.io.IOException {
        made = new String[][] {new String[] {"\u2192 \u20ac \u4e2d\u6587"}};
    }

    public void run() {
        try {
            Object self = new Uses();
            Object[] copy = ((String[]) made[0]).clone();
            made = new Object[] {self, Uses.class, copy, new int[2][3], "line\nfeed\u001b", "twice twice"};
        } catch (java.io.IOException e) {
            made = null;
        }
    }
}
