// Dense and sparse switches (tableswitch, lookupswitch), a long and a double constant.
public class Switches {
    static final long BIG = 1234567890123L;
    static final double HALF = 0.5;

    static int dense(int k) {
        switch (k) {
            case 1: return 10;
            case 2: return 20;
            case 3: return 30;
            case 4: return 40;
            default: return -1;
        }
    }

    static String sparse(int k) {
        switch (k) {
            case -100: return "minus";
            case 7: return "seven";
            case 100000: return "big";
            default: return "other";
        }
    }

    static long mix(long a, double b, float c) {
        long r = a * 3 + (long) b;
        if (c > 1.5f) r -= 2;
        byte x = (byte) r;
        char y = (char) r;
        short z = (short) r;
        return r + x + y + z;
    }
}
