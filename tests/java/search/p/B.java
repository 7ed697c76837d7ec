// One call of Util.tag, a Mark made, and a string with "needle" in it.
package p;

public class B {
    String b() {
        return Util.tag("needle in B") + new Mark();
    }
}
