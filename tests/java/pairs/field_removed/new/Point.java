// A point; its new version drops a field.
public class Point {
    int x;
    int y;
}
