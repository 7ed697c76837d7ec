// Annotated members; the new version adds a field, which renumbers the pool.
import java.lang.annotation.Retention;
import java.lang.annotation.RetentionPolicy;

public class Marked {
    @Retention(RetentionPolicy.RUNTIME)
    @interface Tag {
        String value() default "none";
        int[] levels() default {1, 2};
    }

    @Tag("field") int count;

    @Deprecated
    @Tag(value = "method", levels = {3})
    void act(@Tag("param") int times) {}
}
