// An interface, a class implementing it, fields with constant values, arrays, and exceptions.
interface Shape {
    double area();
}

public class Shapes implements Shape, Comparable<Shapes> {
    public static final String NAME = "shapes";
    protected static final int SIDES = 4;
    private final int[][] grid = new int[3][4];
    private transient volatile double size = 2.0;

    public double area() {
        return size * size;
    }

    public int compareTo(Shapes other) {
        return Double.compare(area(), other.area());
    }

    synchronized long[] counts(int n) throws java.io.IOException {
        if (n < 0) throw new java.io.IOException("negative");
        long[] out = new long[n];
        boolean[] seen = new boolean[n];
        try {
            for (int i = 0; i < n; i++) out[i] = grid[i % 3][i % 4] + (seen[i] ? 1 : 0);
        } catch (ArrayIndexOutOfBoundsException e) {
            return null;
        } finally {
            size = -size;
        }
        Object o = out;
        return o instanceof long[] ? (long[]) o : null;
    }
}
