// A class with an inner class and an anonymous one; its new version adds a constant string.
public class Outer {
    class Inner {
        int depth() { return 1; }
    }

    Runnable task() {
        return new Runnable() {
            public void run() { new Inner().depth(); }
        };
    }

    String name() { return "outer"; }
}
