// The instruction tables of the smart tooltips: the mnemonics of the CPU12 and
// CPU12X instruction sets in alphabetical order (their numbers), and for the
// first of them (aba to gsty) the instruction's name and its operation in the
// register-transfer notation of the instruction reference.
#include <cstddef>
#include <cstring>

#include "view/smart_tooltips.h"

namespace {

// A word's position is its mnemonic number and also picks its row in descriptions: aba is 0, asl
// 18, gsty 126. The words must stay in byte order, because lookup_mnemonic halves the table by
// strncmp and can miss a misplaced word or its neighbours. A word inserted before ibeq (127) also
// needs a description row at the same place, and it raises every later number by one.
const char *const mnemonics[] = {
    "aba", "abx", "aby", "adca", "adcb", "adda", "addb", "addd", "addx", "addy", "aded", "adex",
    "adey", "anda", "andb", "andcc", "andx", "andy", "asl", "asla", "aslb", "asld", "aslw", "aslx",
    "asly", "asr", "asra", "asrb", "asrw", "asrx", "asry", "bcc", "bclr", "bcs", "beq", "bge",
    "bgnd", "bgt", "bhi", "bhs", "bita", "bitb", "bitx", "bity", "ble", "blo", "bls", "blt", "bmi",
    "bne", "bpl", "bra", "brclr", "brn", "brset", "bset", "bsr", "btas", "bvc", "bvs", "call",
    "cba", "clc", "cli", "clr", "clra", "clrb", "clrw", "clrx", "clry", "clv", "cmpa", "cmpb",
    "com", "coma", "comb", "comw", "comx", "comy", "cpd", "cped", "cpes", "cpex", "cpey", "cps",
    "cpx", "cpy", "daa", "dbeq", "dbne", "dec", "deca", "decb", "decw", "decx", "decy", "des",
    "dex", "dey", "ediv", "edivs", "emacs", "emaxd", "emaxm", "emind", "eminm", "emul", "emuls",
    "eora", "eorb", "eorx", "eory", "etbl", "exg", "fdiv", "gldaa", "gldab", "gldd", "glds",
    "gldx", "gldy", "gstaa", "gstab", "gstd", "gsts", "gstx", "gsty", "ibeq", "ibne", "idiv",
    "idivs", "inc", "inca", "incb", "incw", "incx", "incy", "inx", "iny", "jmp", "jsr", "lbcc",
    "lbcs", "lbeq", "lbge", "lbgt", "lbhi", "lbhs", "lble", "lblo", "lbls", "lblt", "lbmi", "lbne",
    "lbpl", "lbra", "lbrn", "lbvc", "lbvs", "ldaa", "ldab", "ldd", "lds", "ldx", "ldy", "leas",
    "leax", "leay", "lsr", "lsra", "lsrb", "lsrd", "lsrw", "lsrx", "lsry", "maxa", "maxm", "mem",
    "mina", "minm", "movb", "movw", "mul", "neg", "nega", "negb", "negw", "negx", "negy", "nop",
    "oraa", "orab", "orcc", "orx", "ory", "psha", "pshb", "pshc", "pshcw", "pshd", "pshx", "pshy",
    "pula", "pulb", "pulc", "pulcw", "puld", "pulx", "puly", "rev", "revw", "rol", "rola", "rolb",
    "rolw", "rolx", "roly", "ror", "rora", "rorb", "rorw", "rorx", "rory", "rtc", "rti", "rts",
    "sba", "sbca", "sbcb", "sbed", "sbex", "sbey", "sec", "sei", "sev", "staa", "stab", "std",
    "stop", "sts", "stx", "sty", "suba", "subb", "subd", "subx", "suby", "swi", "tab", "tap",
    "tba", "tbeq", "tbl", "tbne", "tfr", "tpa", "trap", "tst", "tsta", "tstb", "tstw", "tstx",
    "tsty", "tsx", "tsy", "txs", "tys", "wai", "wav", "xgdx", "xgdy",
};

// A row does not hold its mnemonic as data, so the pairing rests on position alone and two swapped
// rows still compile. The texts are no keys: decx (94) and dex (97) have the same name and
// operation, so a number can't be recovered from them. Both members point at string literals and
// are not freed.
struct instruction_description {
  // For some pairs only the name tells the instructions apart: ediv and edivs have equal
  // operations and differ in "(unsigned)" and "(signed)".
  const char *name;
  // Parentheses mean contents, => the transfer of the result, and a colon two bytes joined with
  // the high one first: A = $12 and B = $34 make (A : B) = $1234. For bclr, M = $F3 and Mask = $03
  // give $F3 & $FC = $F0. In asra, "b7 unchanged" keeps the sign, so $82 becomes $C1, not $41.
  // Rows such as beq hold the condition for taking the branch instead.
  const char *operation;
};

// Indexed by mnemonic number.
const instruction_description descriptions[] = {
    {"Add Accumulator B to Accumulator A",  // aba
     "(A) + (B) => A"},
    {"Add Accumulator B to Index Register X",  // abx
     "(B) + (X) => X"},
    {"Add Accumulator B to Index Register Y",  // aby
     "(B) + (Y) => Y"},
    {"Add with Carry to Accumulator A",  // adca
     "(A) + (M) + C => A"},
    {"Add with Carry to Accumulator B",  // adcb
     "(B) + (M) + C => B"},
    {"Add without Carry to Accumulator A",  // adda
     "(A) + (M) => A"},
    {"Add without Carry to Accumulator B",  // addb
     "(B) + (M) => B"},
    {"Add Operand to Double Accumulator D",  // addd
     "(A : B) + (M : M+1) => A : B"},
    {"Add without Carry to Index Register X",  // addx
     "(X) + (M : M+1) => X"},
    {"Add without Carry to Index Register Y",  // addy
     "(Y) + (M : M+1) => Y"},
    {"Add with Carry to Double Accumulator D",  // aded
     "(D) + (M : M+1) + C => D"},
    {"Add with Carry to Index Register X",  // adex
     "(X) + (M : M+1) + C => X"},
    {"Add with Carry to Index Register Y",  // adey
     "(Y) + (M : M+1) + C => Y"},
    {"Logical AND Accumulator A",  // anda
     "(A) & (M) => A"},
    {"Logical AND Accumulator B",  // andb
     "(B) & (M) => B"},
    {"Logical AND CCR with Mask",  // andcc
     "(CCR) & (Mask) => CCR"},
    {"Logical AND Index Register X",  // andx
     "(X) & (M : M+1) => X"},
    {"Logical AND Index Register Y",  // andy
     "(Y) & (M : M+1) => Y"},
    {"Arithmetic Shift Left Memory",  // asl
     "(M) << 1 => M"},
    {"Arithmetic Shift Left Accumulator A",  // asla
     "(A) << 1 => A"},
    {"Arithmetic Shift Left Accumulator B",  // aslb
     "(B) << 1 => B"},
    {"Arithmetic Shift Left Double Accumulator D",  // asld
     "(A : B) << 1 => A : B"},
    {"Arithmetic Shift Left Memory Word",  // aslw
     "(M : M+1) << 1 => M : M+1"},
    {"Arithmetic Shift Left Index Register X",  // aslx
     "(X) << 1 => X"},
    {"Arithmetic Shift Left Index Register Y",  // asly
     "(Y) << 1 => Y"},
    {"Arithmetic Shift Right Memory",  // asr
     "(M) >> 1 => M; b7 unchanged"},
    {"Arithmetic Shift Right Accumulator A",  // asra
     "(A) >> 1 => A; b7 unchanged"},
    {"Arithmetic Shift Right Accumulator B",  // asrb
     "(B) >> 1 => B; b7 unchanged"},
    {"Arithmetic Shift Right Memory Word",  // asrw
     "(M : M+1) >> 1 => M : M+1; b15 unchanged"},
    {"Arithmetic Shift Right Index Register X",  // asrx
     "(X) >> 1 => X; b15 unchanged"},
    {"Arithmetic Shift Right Index Register Y",  // asry
     "(Y) >> 1 => Y; b15 unchanged"},
    {"Branch if Carry Cleared (unsigned higher or same)",  // bcc
     "C Status Bit = 0"},
    {"Clear Bits in Memory",  // bclr
     "(M) & (~Mask) => M"},
    {"Branch if Carry Set (unsigned lower)",  // bcs
     "C Status Bit = 1"},
    {"Branch if Equal",  // beq
     "Status Bit Z = 1"},
    {"Branch if Greater than or Equal (signed)",  // bge
     "N ^ V = 0"},
    {"Enter Background Debug Mode",  // bgnd
     "If background debug mode is enabled, enter it; else resume normal processing."},
    {"Branch if Greater than (signed)",  // bgt
     "Z | (N ^ V) = 0"},
    {"Branch if Higher (unsigned)",  // bhi
     "C | Z = 0"},
    {"Branch if Higher or Same (unsigned)",  // bhs
     "C Status Bit = 0"},
    {"Bit Test Accumulator A",  // bita
     "Set condition codes according (A) & (M)"},
    {"Bit Test Accumulator B",  // bitb
     "Set condition codes according (B) & (M)"},
    {"Bit Test Index Register X",  // bitx
     "Set condition codes according (X) & (M : M+1)"},
    {"Bit Test Index Register Y",  // bity
     "Set condition codes according (Y) & (M : M+1)"},
    {"Branch if Less than or Equal (signed)",  // ble
     "Z | (N ^ V) = 1"},
    {"Branch if Lower (unsigned)",  // blo
     "C Status Bit = 1"},
    {"Branch if Lower or Same (unsigned)",  // bls
     "C | Z = 1"},
    {"Branch if Less than (signed)",  // blt
     "N ^ V = 1"},
    {"Branch if Minus",  // bmi
     "Status Bit N = 1"},
    {"Branch if Not Equal",  // bne
     "Status Bit Z = 0"},
    {"Branch if Plus",  // bpl
     "Status Bit N = 0"},
    {"Branch Always",  // bra
     "(PC) + 2 + rel => PC"},
    {"Branch if Bits Cleared",  // brclr
     "Branch if (M) & (Mask) = 0"},
    {"Branch Never",  // brn
     "(PC) + 2 => PC"},
    {"Branch if Bits Set",  // brset
     "Branch if (~M) & (Mask) = 0"},
    {"Set Bits in Memory",  // bset
     "(M) | (Mask) => M"},
    {"Branch to Subroutine",  // bsr
     "Push address of instruction after BSR on stack, then transfer control to subroutine."},
    {"Bit Test and Set",  // btas
     "Set condition codes according (M) & (Mask), then (M) | (Mask) => M"},
    {"Branch if Overflow Cleared",  // bvc
     "V Status Bit = 0"},
    {"Branch if Overflow Set",  // bvs
     "V Status Bit = 1"},
    {"Call Subroutine in Expanded Memory",  // call
     "Push page and address of instruction after Call on stack, then transfer control to subroutine in expanded memory."},
    {"Compare Accumulators A and B",  // cba
     "Set condition codes according (A) - (B)"},
    {"Clear Carry",  // clc
     "0 => C Status Bit. Equivalent to ANDCC #$FE."},
    {"Clear Interrupt Mask",  // cli
     "0 => I Status Bit. Equivalent to ANDCC #$EF."},
    {"Clear Memory",  // clr
     "$00 => M"},
    {"Clear Accumulator A",  // clra
     "$00 => A"},
    {"Clear Accumulator B",  // clrb
     "$00 => B"},
    {"Clear Memory Word",  // clrw
     "$0000 => M : M+1"},
    {"Clear Index Register X",  // clrx
     "$0000 => X"},
    {"Clear Index Register Y",  // clry
     "$0000 => Y"},
    {"Clear Overflow",  // clv
     "0 => V Status Bit. Equivalent to ANDCC #$FD."},
    {"Compare Accumulator A",  // cmpa
     "Set condition codes according (A) - (M)"},
    {"Compare Accumulator B",  // cmpb
     "Set condition codes according (B) - (M)"},
    {"Complement Memory",  // com
     "$FF - (M) => M"},
    {"Complement Accumulator A",  // coma
     "$FF - (A) => A"},
    {"Complement Accumulator B",  // comb
     "$FF - (B) => B"},
    {"Complement Memory Word",  // comw
     "$FFFF - (M : M+1) => M : M+1"},
    {"Complement Index Register X",  // comx
     "$FFFF - (X) => X"},
    {"Complement Index Register Y",  // comy
     "$FFFF - (Y) => Y"},
    {"Compare Double Accumulator D",  // cpd
     "Set condition codes according (A : B) - (M : M+1)"},
    {"Compare Double Accumulator D with Borrow",  // cped
     "Set condition codes according (D) - (M : M+1) - C"},
    {"Compare Stack Pointer with Borrow",  // cpes
     "Set condition codes according (SP) - (M : M+1) - C"},
    {"Compare Index Register X with Borrow",  // cpex
     "Set condition codes according (X) - (M : M+1) - C"},
    {"Compare Index Register Y with Borrow",  // cpey
     "Set condition codes according (Y) - (M : M+1) - C"},
    {"Compare Stack Pointer",  // cps
     "Set condition codes according (SP) - (M : M+1)"},
    {"Compare Index Register X",  // cpx
     "Set condition codes according (X) - (M : M+1)"},
    {"Compare Index Register Y",  // cpy
     "Set condition codes according (Y) - (M : M+1)"},
    {"Decimal Adjust Accumulator A",  // daa
     "Adjust Accumulator A and C Status bit to represent correct BCD values."},
    {"Decrement Counter and Branch if Equal to Zero",  // dbeq
     "(Counter) - 1 => Counter; if (Counter) = 0, then branch"},
    {"Decrement Counter and Branch if Not Equal to Zero",  // dbne
     "(Counter) - 1 => Counter; if (Counter) != 0, then branch"},
    {"Decrement Memory",  // dec
     "(M) - 1 => M"},
    {"Decrement Accumulator A",  // deca
     "(A) - 1 => A"},
    {"Decrement Accumulator B",  // decb
     "(B) - 1 => B"},
    {"Decrement Memory Word",  // decw
     "(M : M+1) - 1 => M : M+1"},
    {"Decrement Index Register X",  // decx
     "(X) - 1 => X"},
    {"Decrement Index Register Y",  // decy
     "(Y) - 1 => Y"},
    {"Decrement Stack Pointer",  // des
     "(SP) - 1 => SP. Equivalent to LEAS -1,SP."},
    {"Decrement Index Register X",  // dex
     "(X) - 1 => X"},
    {"Decrement Index Register Y",  // dey
     "(Y) - 1 => Y"},
    {"Extended Divide (unsigned)",  // ediv
     "(Y : D) / (X) => Y; Remainder => D"},
    {"Extended Divide (signed)",  // edivs
     "(Y : D) / (X) => Y; Remainder => D"},
    {"Extended Multiply and Accumulate (signed)",  // emacs
     "(M : M+1 pointed to by X) * (M : M+1 pointed to by Y) + (M ~ M+3) => M ~ M+3"},
    {"Place Larger of Two Unsigned 16-Bit Values in Accumulator D",  // emaxd
     "MAX((D), (M : M+1)) => D"},
    {"Place Larger of Two Unsigned 16-Bit Values in Memory",  // emaxm
     "MAX((D), (M : M+1)) => M : M+1"},
    {"Place Smaller of Two Unsigned 16-Bit Values in Accumulator D",  // emind
     "MIN((D), (M : M+1)) => D"},
    {"Place Smaller of Two Unsigned 16-Bit Values in Memory",  // eminm
     "MIN((D), (M : M+1)) => M : M+1"},
    {"Extended Multiply (unsigned)",  // emul
     "(D) * (Y) => Y : D"},
    {"Extended Multiply (signed)",  // emuls
     "(D) * (Y) => Y : D"},
    {"Exclusive OR Accumulator A",  // eora
     "(A) ^ (M) => A"},
    {"Exclusive OR Accumulator B",  // eorb
     "(B) ^ (M) => B"},
    {"Exclusive OR Index Register X",  // eorx
     "(X) ^ (M : M+1) => X"},
    {"Exclusive OR Index Register Y",  // eory
     "(Y) ^ (M : M+1) => Y"},
    {"Extended Table Lookup and Interpolate",  // etbl
     "(M : M+1) + [(B) * ((M+2 : M+3) - (M : M+1))] => D"},
    {"Exchange Register Contents",  // exg
     "(r1) <=> (r2)"},
    {"Fractional Divide",  // fdiv
     "(D) / (X) => X; Remainder => D"},
    {"Load Accumulator A from Global Memory",  // gldaa
     "G(M) => A"},
    {"Load Accumulator B from Global Memory",  // gldab
     "G(M) => B"},
    {"Load Double Accumulator D from Global Memory",  // gldd
     "G(M : M+1) => A : B"},
    {"Load Stack Pointer from Global Memory",  // glds
     "G(M : M+1) => SP"},
    {"Load Index Register X from Global Memory",  // gldx
     "G(M : M+1) => X"},
    {"Load Index Register Y from Global Memory",  // gldy
     "G(M : M+1) => Y"},
    {"Store Accumulator A to Global Memory",  // gstaa
     "(A) => G(M)"},
    {"Store Accumulator B to Global Memory",  // gstab
     "(B) => G(M)"},
    {"Store Double Accumulator D to Global Memory",  // gstd
     "(A : B) => G(M : M+1)"},
    {"Store Stack Pointer to Global Memory",  // gsts
     "(SP) => G(M : M+1)"},
    {"Store Index Register X to Global Memory",  // gstx
     "(X) => G(M : M+1)"},
    {"Store Index Register Y to Global Memory",  // gsty
     "Y => G(M : M+1)"},
};

// The cast keeps the bounds checks signed. Compared with an unsigned size, a number of -1 would
// turn into a huge value.
constexpr int count = static_cast<int>(sizeof mnemonics / sizeof mnemonics[0]);
// Smaller than count, which splits the numbers: 0 to 126 have a mnemonic and texts, 127 to 270 a
// mnemonic only.
constexpr int described = static_cast<int>(sizeof descriptions / sizeof descriptions[0]);
// Catches a lost word, for instance through a missing comma, which would join two neighbouring
// literals and shift the numbers behind them. The order of the words is not checked.
static_assert(count == 271);
// The last described word, gsty, is number 126, so 127 rows end exactly there. A row dropped from
// the middle would otherwise give later instructions their neighbour's text. Equal counts do not
// prove equal order.
static_assert(described == 127);

}  // namespace

int mnemonic_count() { return count; }

// The described instructions are the leading ones in the table, so a number from 0 up to but
// excluding this value has texts: gsty passes, ibeq does not.
int described_mnemonic_count() { return described; }

// Turns a number back into its word: 18 gives "asl". The -1 of a failed lookup may be passed
// straight in and comes back as nullptr.
const char *mnemonic_name(int number) {
  return number >= 0 && number < count ? mnemonics[number] : nullptr;
}

// Null can also mean a known mnemonic without a row: 127 gives "ibeq" from mnemonic_name but
// nullptr here. The result needs a null test even after a successful lookup.
const char *instruction_name(int number) {
  return number >= 0 && number < described ? descriptions[number].name : nullptr;
}

// Has the same range as instruction_name, and each row fills both members, so for one number the
// two results are both null or both set.
const char *instruction_operation(int number) {
  return number >= 0 && number < described ? descriptions[number].operation : nullptr;
}

// Binary search over the alphabetical table; only lengths 3 to 5 can match.
int lookup_mnemonic(const char *word, size_t length) {
  // The word need not end in a zero byte, so it can be looked up inside a longer line without a
  // copy. Case counts: "ABA" sorts before the whole table and gives -1.
  if (!word || length < 3 || length > 5) return -1;
  // Both ends are inclusive, so the range is empty once lo passes hi. With 271 entries that takes
  // at most 9 probes.
  int lo = 0, hi = count - 1;
  while (lo <= hi) {
    // Rounds down: 0 and 270 give 135, which is incx. Both branches below leave mid out; keeping
    // it would loop forever on a range of one entry.
    const int mid = lo + (hi - lo) / 2;
    const char *m = mnemonics[mid];
    // A word longer than the entry is settled here: for entry asl and word asla, the entry's zero
    // byte is less than 'a', so c is negative and the search moves right.
    int c = std::strncmp(m, word, length);
    // Looking up asl probes incx, clrw, bcs and andx, then asly (24) and aslb (20), which both
    // agree in three characters. Their fourth is not zero, so they count as greater and the search
    // moves left to asl at 18. Without this line it would return 24.
    if (c == 0 && m[length] != '\0') c = 1;  // the entry is longer than the word
    if (c == 0) return mid;
    // c compares the entry with the word, not the reverse: negative means the entry is too small.
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}
