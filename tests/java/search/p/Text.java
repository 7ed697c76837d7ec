// Texts beside one another in the pool, one beyond ASCII, one whose lower case is longer (İ is
// two units lower-cased) ahead of them, and one with a dollar, which a name may hold.
package p;

public class Text {
    String[] t() {
        return new String[] {"\u0130 dotted", "xxAB", "CDyy", "Stra\u00dfe \u00c4rger", "pay$day"};
    }
}
