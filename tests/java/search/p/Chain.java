// Callers two levels deep: top calls middle, which calls Util.tag.
package p;

public class Chain {
    static String top() {
        return middle() + middle();
    }

    static String middle() {
        return Util.tag("chain");
    }
}
