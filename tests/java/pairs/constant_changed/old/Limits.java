// Limits; the new version raises one.
public class Limits {
    static final String NAME = "limits";

    static int most() {
        return 1000;
    }
}
