#!/bin/sh
# Rebuilds the class files beside their sources; run on purpose, then review the golden diffs.
set -e
cd "$(dirname "$0")"
javac --release 8 -d . Switches.java WideLocals.java Members.java Numbers.java
javac --release 8 -g -d . Shapes.java
javac --release 8 -d ../../examples ../../examples/Hello.java
# Pairs to compare: two versions of one source, each built into its own folder; and a class Api
# (verdicts/base) with a version of it for each change the verdicts judge, each in its own folder.
for version in pairs/*/old pairs/*/new verdicts/*; do javac --release 8 -encoding UTF-8 -d "$version" "$version"/*.java; done
# The classes of an archive to search.
(cd search && javac --release 8 -d . p/*.java)
