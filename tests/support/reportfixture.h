#pragma once

class TestDatabase;

// A few records of every kind for the reports: realistic rows plus the awkward ones a ledger meets — a
// name too long for its box, an empty name, missing numbers, amounts that round half up, a date that
// sorts before the others.
void addReportFixture(TestDatabase &db);
