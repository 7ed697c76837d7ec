// A shelf; the new version declares its fields in another order, which reorders the pool.
public class Shelf {
    long weight;
    int books;
    String title;

    int count() {
        return books + title.length();
    }
}
