// Two calls of Util.tag, a Mark made, and a string with "needle" in it.
package p;

public class C {
    String c() {
        return "needle in C" + new Mark();
    }

    String d() {
        return Util.tag("c") + Util.tag("d");
    }
}
