// One call of Util.tag and a string with "needle" in it.
package p;

public class A {
    String a() {
        return Util.tag("needle in A");
    }
}
