// Texts beside one another in the pool, and one beyond ASCII.
package p;

public class Text {
    String[] t() {
        return new String[] {"xxAB", "CDyy", "Stra\u00dfe \u00c4rger"};
    }
}
