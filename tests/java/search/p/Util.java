// The method that the others use: four calls from three classes.
package p;

public class Util {
    public static String tag(String s) {
        return "[" + s + "]";
    }
}
