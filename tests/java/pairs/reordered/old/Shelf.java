// A shelf; the new version declares its fields in another order, which reorders the pool.
public class Shelf {
    String title;
    int books;
    long weight;

    int count() {
        return books + title.length();
    }
}
