// The sample class of the README: a constant, a loop and a string.
public class Hello {
    static final int TIMES = 3;

    public static void main(String[] args) {
        for (int i = 0; i < TIMES; i++) {
            System.out.println("Hello, class file " + i);
        }
    }
}
