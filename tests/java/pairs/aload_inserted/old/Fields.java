// Statements that start with aload_0; its new version inserts one more between them.
public class Fields {
    int x;
    int y;

    void set(int v) {
        x = v;
        y = v;
        x = y + v;
        y = x;
        x = v;
    }
}
