// A generic holder with a branching method; its new version adds a field and nothing else.
import java.util.ArrayList;
import java.util.List;

public class Box<T> {
    private final List<T> items = new ArrayList<>(); public Object[] spare;

    public <R extends Comparable<R>> R largest(List<R> values) {
        R best = null;
        for (R v : values) {
            if (best == null || v.compareTo(best) > 0) best = v;
        }
        return best;
    }

    public int size(boolean twice) {
        String s = twice ? "two" : "one";
        return twice ? items.size() * 2 + s.length() : items.size();
    }
}
