#pragma once

struct TDemoFraisResult;

// What the demo school's families paid on the demo fees (BuildDemoFrais): a
// movement of every kind (cash, bank transfer, online, reduction, transfer
// between two pupils, carry-over, cancellation, a deposit given back, money
// on no fee), an instalment of the spread fee paid from a bank statement
// line, and the reminders of an unpaid fee, one of them withdrawn.
// Written in the caller's transaction when there is one, else in its own.
// Needs at least six pupils; with fewer it writes nothing.
void BuildDemoPaiementsFrais(const TDemoFraisResult &frais);
