// Constants of every number kind at their edges: signed zeros, NaN, infinities and extremes, as
// ConstantValue attributes and as operands of ldc; and a test for null, which is ifnonnull.
public class Numbers {
    static final float NEGATIVE_ZERO_F = -0.0f;
    static final double NEGATIVE_ZERO_D = -0.0;
    static final float NAN_F = Float.NaN;
    static final double INFINITE = Double.NEGATIVE_INFINITY;
    static final double TINY = Double.MIN_VALUE;
    static final float HUGE_F = Float.MAX_VALUE;
    static final long LEAST = Long.MIN_VALUE;
    static final int MOST = Integer.MAX_VALUE;

    static double sum(float f, double d) {
        return f * -0.0f + d * -0.0 + 1e-4 + 12345678.0;
    }

    static int orZero(Object o) {
        return o == null ? 0 : o.hashCode();
    }
}
