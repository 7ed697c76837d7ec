// A greeter; its new version adds a method.
public class Greeter {
    String greet(String who) {
        return "Hello, " + who;
    }
}
