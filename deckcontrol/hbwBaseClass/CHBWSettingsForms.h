// Forms of the value commands: for each way in which a set or a get takes
// its arguments from the command record, the signature of its operation.
// HBW_DS_<form>(id) declares an id's operation, HBW_FS_<form>(id) defines
// the base's default body, which answers -1 (not supported). Forms that run
// no operation expand to nothing.
#pragma once

// The D and B pair turns one default definition on or off: D passes its argument through
// unchanged, B swallows it. An operation whose body is written by hand has to go through B,
// because a second definition of the same member does not compile. The commas of a parameter list
// stand inside parentheses, so a whole definition still counts as one macro argument.
#define HBW_DEFAULT_D(definition) definition
#define HBW_DEFAULT_B(definition)

// The id is pasted onto the name exactly as written, so it has to be a plain number: with 7 as the
// id this becomes "virtual int32_t SetValue7(int32_t);". The semicolon belongs to the macro so
// that a form without an operation leaves nothing behind in the class body.
#define HBW_DS_SP(id) virtual int32_t SetValue##id(int32_t);
// A definition has to repeat the parameter types of its declaration exactly; otherwise it names a
// member the class never declared, and the build fails. The parameters stay unnamed because the
// default body reads none of them.
#define HBW_FS_SP(id) int32_t CHBWSettings::SetValue##id(int32_t) { return -1; }
// A record form passes the Mivok by pointer, so an overriding body can read several fields and
// write results back into the same record. SP passes one number by value and offers no way back
// except the result.
#define HBW_DS_SR(id) virtual int32_t SetValue##id(Mivok*);
#define HBW_FS_SR(id) int32_t CHBWSettings::SetValue##id(Mivok*) { return -1; }
#define HBW_DS_SSP(id) virtual int32_t SetValue##id(int32_t, int32_t);
#define HBW_FS_SSP(id) int32_t CHBWSettings::SetValue##id(int32_t, int32_t) { return -1; }
// The signature is the same as that of SP, and SA repeats it once more. The forms are kept apart
// because they also stand for different ways of taking the argument from the record, which a
// signature cannot show. Exchanging two such names for an id still compiles, so a wrong mapping
// goes unnoticed by the compiler.
#define HBW_DS_SPD(id) virtual int32_t SetValue##id(int32_t);
#define HBW_FS_SPD(id) int32_t CHBWSettings::SetValue##id(int32_t) { return -1; }
// SVPS, SPSE, SPES, SVAI and SSEP take the same three numbers. Since all three have one type, the
// compiler cannot notice a wrong order; the calling side and every overriding body have to keep to
// the same positions.
#define HBW_DS_SPSED(id) virtual int32_t SetValue##id(int32_t, int32_t, int32_t);
#define HBW_FS_SPSED(id) int32_t CHBWSettings::SetValue##id(int32_t, int32_t, int32_t) { return -1; }
#define HBW_DS_SRD(id) virtual int32_t SetValue##id(Mivok*);
#define HBW_FS_SRD(id) int32_t CHBWSettings::SetValue##id(Mivok*) { return -1; }
// An overriding body has to take exactly these types. With const char* in place of char*, for
// instance, it would be a new function that hides the base one, and a call through CHBWSettings
// would still end in the default -1. Writing "override" in the channel class turns that mistake
// into a compile error.
#define HBW_DS_SCR(id) virtual int32_t SetValue##id(char*, Mivok*);
#define HBW_FS_SCR(id) int32_t CHBWSettings::SetValue##id(char*, Mivok*) { return -1; }
#define HBW_DS_SPREPCR(id) virtual int32_t SetValue##id(char*, Mivok*);
#define HBW_FS_SPREPCR(id) int32_t CHBWSettings::SetValue##id(char*, Mivok*) { return -1; }
#define HBW_DS_SPSC(id) virtual int32_t SetValue##id(int32_t, int32_t, char*);
#define HBW_FS_SPSC(id) int32_t CHBWSettings::SetValue##id(int32_t, int32_t, char*) { return -1; }
#define HBW_DS_SA(id) virtual int32_t SetValue##id(int32_t);
#define HBW_FS_SA(id) int32_t CHBWSettings::SetValue##id(int32_t) { return -1; }
#define HBW_DS_SAP(id) virtual int32_t SetValue##id(int32_t, int32_t);
#define HBW_FS_SAP(id) int32_t CHBWSettings::SetValue##id(int32_t, int32_t) { return -1; }
// The id alone is the whole request here: nothing of the record reaches the body. An operation
// that comes to need a field has to change to another form, together with each override of it.
#define HBW_DS_S0(id) virtual int32_t SetValue##id();
#define HBW_FS_S0(id) int32_t CHBWSettings::SetValue##id() { return -1; }
#define HBW_DS_SVP(id) virtual int32_t SetValue##id(int32_t, int32_t);
#define HBW_FS_SVP(id) int32_t CHBWSettings::SetValue##id(int32_t, int32_t) { return -1; }
#define HBW_DS_SVPS(id) virtual int32_t SetValue##id(int32_t, int32_t, int32_t);
#define HBW_FS_SVPS(id) int32_t CHBWSettings::SetValue##id(int32_t, int32_t, int32_t) { return -1; }
#define HBW_DS_SSUBP(id) virtual int32_t SetValue##id(int32_t, int32_t);
#define HBW_FS_SSUBP(id) int32_t CHBWSettings::SetValue##id(int32_t, int32_t) { return -1; }
#define HBW_DS_SPSE(id) virtual int32_t SetValue##id(int32_t, int32_t, int32_t);
#define HBW_FS_SPSE(id) int32_t CHBWSettings::SetValue##id(int32_t, int32_t, int32_t) { return -1; }
#define HBW_DS_SPSEC(id) virtual int32_t SetValue##id(int32_t, int32_t, int32_t, char*);
#define HBW_FS_SPSEC(id) int32_t CHBWSettings::SetValue##id(int32_t, int32_t, int32_t, char*) { return -1; }
#define HBW_DS_SC(id) virtual int32_t SetValue##id(char*);
#define HBW_FS_SC(id) int32_t CHBWSettings::SetValue##id(char*) { return -1; }
#define HBW_DS_SSC(id) virtual int32_t SetValue##id(int32_t, char*);
#define HBW_FS_SSC(id) int32_t CHBWSettings::SetValue##id(int32_t, char*) { return -1; }
#define HBW_DS_SCSE(id) virtual int32_t SetValue##id(char*, int32_t, int32_t);
#define HBW_FS_SCSE(id) int32_t CHBWSettings::SetValue##id(char*, int32_t, int32_t) { return -1; }
#define HBW_DS_SPESPARAM(id) virtual int32_t SetValue##id(int32_t, int32_t, int32_t, int32_t);
#define HBW_FS_SPESPARAM(id) int32_t CHBWSettings::SetValue##id(int32_t, int32_t, int32_t, int32_t) { return -1; }
#define HBW_DS_SPES(id) virtual int32_t SetValue##id(int32_t, int32_t, int32_t);
#define HBW_FS_SPES(id) int32_t CHBWSettings::SetValue##id(int32_t, int32_t, int32_t) { return -1; }
#define HBW_DS_SPC(id) virtual int32_t SetValue##id(int32_t, char*);
#define HBW_FS_SPC(id) int32_t CHBWSettings::SetValue##id(int32_t, char*) { return -1; }
#define HBW_DS_SVAI(id) virtual int32_t SetValue##id(int32_t, int32_t, int32_t);
#define HBW_FS_SVAI(id) int32_t CHBWSettings::SetValue##id(int32_t, int32_t, int32_t) { return -1; }
#define HBW_DS_SPS(id) virtual int32_t SetValue##id(int32_t, int32_t);
#define HBW_FS_SPS(id) int32_t CHBWSettings::SetValue##id(int32_t, int32_t) { return -1; }
#define HBW_DS_SPATH(id) virtual int32_t SetValue##id(char*, int32_t, int32_t, int32_t);
#define HBW_FS_SPATH(id) int32_t CHBWSettings::SetValue##id(char*, int32_t, int32_t, int32_t) { return -1; }
// Only the first text may be changed by the body; the two const texts are input. SC2P follows the
// same rule with one const text less.
#define HBW_DS_SC23P(id) virtual int32_t SetValue##id(char*, const char*, const char*, int32_t);
#define HBW_FS_SC23P(id) int32_t CHBWSettings::SetValue##id(char*, const char*, const char*, int32_t) { return -1; }
#define HBW_DS_SC2P(id) virtual int32_t SetValue##id(char*, const char*, int32_t);
#define HBW_FS_SC2P(id) int32_t CHBWSettings::SetValue##id(char*, const char*, int32_t) { return -1; }
// The number is passed by address, so a set of this form can hand a value back as well as take
// one. The default body does not touch it, and after -1 the caller still finds its own number
// there.
#define HBW_DS_SCRP(id) virtual int32_t SetValue##id(char*, int32_t*);
#define HBW_FS_SCRP(id) int32_t CHBWSettings::SetValue##id(char*, int32_t*) { return -1; }
#define HBW_DS_ST9(id) virtual int32_t SetValue##id(char*);
#define HBW_FS_ST9(id) int32_t CHBWSettings::SetValue##id(char*) { return -1; }
#define HBW_DS_SPESSP(id) virtual int32_t SetValue##id(int32_t, int32_t, int32_t, int32_t);
#define HBW_FS_SPESSP(id) int32_t CHBWSettings::SetValue##id(int32_t, int32_t, int32_t, int32_t) { return -1; }
// There are ten arguments: four numbers, the text, then five more numbers. A misplaced text is
// reported by the compiler, but two exchanged numbers are not, so a change here has to be checked
// position by position against the call and the overrides.
#define HBW_DS_S1100013(id) virtual int32_t SetValue##id(int32_t, int32_t, int32_t, int32_t, char*, int32_t, int32_t, int32_t, int32_t, int32_t);
#define HBW_FS_S1100013(id) int32_t CHBWSettings::SetValue##id(int32_t, int32_t, int32_t, int32_t, char*, int32_t, int32_t, int32_t, int32_t, int32_t) { return -1; }
#define HBW_DS_SSEP(id) virtual int32_t SetValue##id(int32_t, int32_t, int32_t);
#define HBW_FS_SSEP(id) int32_t CHBWSettings::SetValue##id(int32_t, int32_t, int32_t) { return -1; }
#define HBW_DS_SFOLDER(id) virtual int32_t SetValue##id(char*);
#define HBW_FS_SFOLDER(id) int32_t CHBWSettings::SetValue##id(char*) { return -1; }
#define HBW_DS_SCLIP(id) virtual int32_t SetValue##id(char*, int32_t, int32_t);
#define HBW_FS_SCLIP(id) int32_t CHBWSettings::SetValue##id(char*, int32_t, int32_t) { return -1; }
// With SNONE, SM1 and S0POS no SetValue member comes into being, so a channel class has nothing to
// override and a call by that name does not compile. The empty macros are still needed: HBW_VALUE
// pastes the form's name behind HBW_DS_, and an undefined name would stay in the class body as
// stray text. Moving an id to a form with an operation adds a virtual function, so everything that
// includes the class has to be rebuilt.
#define HBW_DS_SNONE(id)
#define HBW_FS_SNONE(id)
#define HBW_DS_SM1(id)
#define HBW_FS_SM1(id)
#define HBW_DS_S0POS(id)
#define HBW_FS_S0POS(id)
// From here on HBW_DG_ declares and HBW_FG_ defines the get operations in the same way as the set
// pair. In this form the result is the only way to return something, so a genuine value of -1
// cannot be told from "not supported".
#define HBW_DG_G0(id) virtual int32_t GetValue##id();
#define HBW_FG_G0(id) int32_t CHBWSettings::GetValue##id() { return -1; }
// The pointer gives the body a second way out besides its result. The default writes nothing
// through it, so after -1 the variable holds what the caller put there; a caller that reads it
// regardless has to preset it.
#define HBW_DG_GRS(id) virtual int32_t GetValue##id(int32_t*);
#define HBW_FG_GRS(id) int32_t CHBWSettings::GetValue##id(int32_t*) { return -1; }
#define HBW_DG_GRS_TOP(id) virtual int32_t GetValue##id(int32_t*);
#define HBW_FG_GRS_TOP(id) int32_t CHBWSettings::GetValue##id(int32_t*) { return -1; }
#define HBW_DG_GRS_BIT(id) virtual int32_t GetValue##id(int32_t*);
#define HBW_FG_GRS_BIT(id) int32_t CHBWSettings::GetValue##id(int32_t*) { return -1; }
#define HBW_DG_GR(id) virtual int32_t GetValue##id(Mivok*);
#define HBW_FG_GR(id) int32_t CHBWSettings::GetValue##id(Mivok*) { return -1; }
#define HBW_DG_GRSRP(id) virtual int32_t GetValue##id(int32_t*, int32_t*);
#define HBW_FG_GRSRP(id) int32_t CHBWSettings::GetValue##id(int32_t*, int32_t*) { return -1; }
#define HBW_DG_G0D(id) virtual int32_t GetValue##id();
#define HBW_FG_G0D(id) int32_t CHBWSettings::GetValue##id() { return -1; }
// No length travels with the text, so a body has to keep within the buffer its caller provides.
// GRPRSREC has the same parameter list under another form name.
#define HBW_DG_G31(id) virtual int32_t GetValue##id(int32_t*, int32_t*, int32_t*, char*);
#define HBW_FG_G31(id) int32_t CHBWSettings::GetValue##id(int32_t*, int32_t*, int32_t*, char*) { return -1; }
#define HBW_DG_GRPD(id) virtual int32_t GetValue##id(int32_t*);
#define HBW_FG_GRPD(id) int32_t CHBWSettings::GetValue##id(int32_t*) { return -1; }
#define HBW_DG_GRD(id) virtual int32_t GetValue##id(Mivok*);
#define HBW_FG_GRD(id) int32_t CHBWSettings::GetValue##id(Mivok*) { return -1; }
#define HBW_DG_GCR(id) virtual int32_t GetValue##id(char*, Mivok*);
#define HBW_FG_GCR(id) int32_t CHBWSettings::GetValue##id(char*, Mivok*) { return -1; }
// No GetValue member exists for an id of this form, nor for one of GPRE_ONLY, G1005, GNONE or GM1.
// As with the empty set forms, the macros must be defined so that the pasted name disappears.
#define HBW_DG_GMASK(id)
#define HBW_FG_GMASK(id)
#define HBW_DG_GPRSC(id) virtual int32_t GetValue##id(int32_t, int32_t*, char*);
#define HBW_FG_GPRSC(id) int32_t CHBWSettings::GetValue##id(int32_t, int32_t*, char*) { return -1; }
#define HBW_DG_GP(id) virtual int32_t GetValue##id(int32_t);
#define HBW_FG_GP(id) int32_t CHBWSettings::GetValue##id(int32_t) { return -1; }
#define HBW_DG_GARS(id) virtual int32_t GetValue##id(int32_t, int32_t*);
#define HBW_FG_GARS(id) int32_t CHBWSettings::GetValue##id(int32_t, int32_t*) { return -1; }
// One number goes in by value and two come back through pointers. GVRSRE, GVRSRE_PRE and GSUBRSRE
// lead to the same member: with the id 7 all four declare GetValue7(int32_t, int32_t*, int32_t*),
// so the difference between them lies outside the operation.
#define HBW_DG_GARSRE_PRE(id) virtual int32_t GetValue##id(int32_t, int32_t*, int32_t*);
#define HBW_FG_GARSRE_PRE(id) int32_t CHBWSettings::GetValue##id(int32_t, int32_t*, int32_t*) { return -1; }
#define HBW_DG_G225(id) virtual int32_t GetValue##id(int32_t*, int32_t*, int32_t*, int32_t*);
#define HBW_FG_G225(id) int32_t CHBWSettings::GetValue##id(int32_t*, int32_t*, int32_t*, int32_t*) { return -1; }
#define HBW_DG_GARP(id) virtual int32_t GetValue##id(int32_t, int32_t*);
#define HBW_FG_GARP(id) int32_t CHBWSettings::GetValue##id(int32_t, int32_t*) { return -1; }
#define HBW_DG_GRPRSRE(id) virtual int32_t GetValue##id(int32_t*, int32_t*, int32_t*);
#define HBW_FG_GRPRSRE(id) int32_t CHBWSettings::GetValue##id(int32_t*, int32_t*, int32_t*) { return -1; }
#define HBW_DG_GRPRS(id) virtual int32_t GetValue##id(int32_t*, int32_t*);
#define HBW_FG_GRPRS(id) int32_t CHBWSettings::GetValue##id(int32_t*, int32_t*) { return -1; }
#define HBW_DG_GV(id) virtual int32_t GetValue##id(int32_t);
#define HBW_FG_GV(id) int32_t CHBWSettings::GetValue##id(int32_t) { return -1; }
#define HBW_DG_GVRSRE(id) virtual int32_t GetValue##id(int32_t, int32_t*, int32_t*);
#define HBW_FG_GVRSRE(id) int32_t CHBWSettings::GetValue##id(int32_t, int32_t*, int32_t*) { return -1; }
#define HBW_DG_GVRS(id) virtual int32_t GetValue##id(int32_t, int32_t*);
#define HBW_FG_GVRS(id) int32_t CHBWSettings::GetValue##id(int32_t, int32_t*) { return -1; }
#define HBW_DG_G722(id) virtual int32_t GetValue##id(int32_t, int32_t*);
#define HBW_FG_G722(id) int32_t CHBWSettings::GetValue##id(int32_t, int32_t*) { return -1; }
// Both numbers are input, and only the result goes back. GARS and its like take a pointer in the
// second place, so a call written for one of the two shapes does not compile with the other.
#define HBW_DG_GVS(id) virtual int32_t GetValue##id(int32_t, int32_t);
#define HBW_FG_GVS(id) int32_t CHBWSettings::GetValue##id(int32_t, int32_t) { return -1; }
#define HBW_DG_GVRSRE_PRE(id) virtual int32_t GetValue##id(int32_t, int32_t*, int32_t*);
#define HBW_FG_GVRSRE_PRE(id) int32_t CHBWSettings::GetValue##id(int32_t, int32_t*, int32_t*) { return -1; }
#define HBW_DG_GVRS_PRE0(id) virtual int32_t GetValue##id(int32_t, int32_t*);
#define HBW_FG_GVRS_PRE0(id) int32_t CHBWSettings::GetValue##id(int32_t, int32_t*) { return -1; }
#define HBW_DG_GVRS_PRE(id) virtual int32_t GetValue##id(int32_t, int32_t*);
#define HBW_FG_GVRS_PRE(id) int32_t CHBWSettings::GetValue##id(int32_t, int32_t*) { return -1; }
#define HBW_DG_GPRE_ONLY(id)
#define HBW_FG_GPRE_ONLY(id)
#define HBW_DG_GSUBRS(id) virtual int32_t GetValue##id(int32_t, int32_t*);
#define HBW_FG_GSUBRS(id) int32_t CHBWSettings::GetValue##id(int32_t, int32_t*) { return -1; }
#define HBW_DG_GSUBRSRE(id) virtual int32_t GetValue##id(int32_t, int32_t*, int32_t*);
#define HBW_FG_GSUBRSRE(id) int32_t CHBWSettings::GetValue##id(int32_t, int32_t*, int32_t*) { return -1; }
#define HBW_DG_GRSC(id) virtual int32_t GetValue##id(int32_t*, char*);
#define HBW_FG_GRSC(id) int32_t CHBWSettings::GetValue##id(int32_t*, char*) { return -1; }
#define HBW_DG_GRSRE(id) virtual int32_t GetValue##id(int32_t*, int32_t*);
#define HBW_FG_GRSRE(id) int32_t CHBWSettings::GetValue##id(int32_t*, int32_t*) { return -1; }
#define HBW_DG_GC(id) virtual int32_t GetValue##id(char*);
#define HBW_FG_GC(id) int32_t CHBWSettings::GetValue##id(char*) { return -1; }
#define HBW_DG_GFOLDER(id) virtual int32_t GetValue##id(char*);
#define HBW_FG_GFOLDER(id) int32_t CHBWSettings::GetValue##id(char*) { return -1; }
#define HBW_DG_G1005(id)
#define HBW_FG_G1005(id)
// Two numbers go in, six come back through pointers, and the text is last, nine arguments in all.
// The six pointers have one type, so their order rests on agreement between the call and the
// override.
#define HBW_DG_G10005(id) virtual int32_t GetValue##id(int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, char*);
#define HBW_FG_G10005(id) int32_t CHBWSettings::GetValue##id(int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, char*) { return -1; }
#define HBW_DG_G20000(id) virtual int32_t GetValue##id(int32_t*, int32_t*, int32_t*, int32_t*);
#define HBW_FG_G20000(id) int32_t CHBWSettings::GetValue##id(int32_t*, int32_t*, int32_t*, int32_t*) { return -1; }
#define HBW_DG_G50001(id) virtual int32_t GetValue##id(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, char*);
#define HBW_FG_G50001(id) int32_t CHBWSettings::GetValue##id(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, char*) { return -1; }
// The text comes first here and last in GRPRSREC, though both have one text and three number
// pointers. The two cannot replace each other without changing the call as well.
#define HBW_DG_GCRPRSRE(id) virtual int32_t GetValue##id(char*, int32_t*, int32_t*, int32_t*);
#define HBW_FG_GCRPRSRE(id) int32_t CHBWSettings::GetValue##id(char*, int32_t*, int32_t*, int32_t*) { return -1; }
#define HBW_DG_GCRS(id) virtual int32_t GetValue##id(char*, int32_t*);
#define HBW_FG_GCRS(id) int32_t CHBWSettings::GetValue##id(char*, int32_t*) { return -1; }
#define HBW_DG_GCP(id) virtual int32_t GetValue##id(char*, int32_t);
#define HBW_FG_GCP(id) int32_t CHBWSettings::GetValue##id(char*, int32_t) { return -1; }
#define HBW_DG_G64000(id) virtual int32_t GetValue##id(int32_t*, int32_t*, int32_t*, int32_t*);
#define HBW_FG_G64000(id) int32_t CHBWSettings::GetValue##id(int32_t*, int32_t*, int32_t*, int32_t*) { return -1; }
#define HBW_DG_GRPRERS(id) virtual int32_t GetValue##id(int32_t*, int32_t*, int32_t*);
#define HBW_FG_GRPRERS(id) int32_t CHBWSettings::GetValue##id(int32_t*, int32_t*, int32_t*) { return -1; }
#define HBW_DG_GRP(id) virtual int32_t GetValue##id(int32_t*);
#define HBW_FG_GRP(id) int32_t CHBWSettings::GetValue##id(int32_t*) { return -1; }
#define HBW_DG_GPC(id) virtual int32_t GetValue##id(int32_t, char*);
#define HBW_FG_GPC(id) int32_t CHBWSettings::GetValue##id(int32_t, char*) { return -1; }
// Both texts are writable. In GPC2S the second one is const, so there it can only be input.
#define HBW_DG_GCC(id) virtual int32_t GetValue##id(char*, char*);
#define HBW_FG_GCC(id) int32_t CHBWSettings::GetValue##id(char*, char*) { return -1; }
#define HBW_DG_GRVRARI(id) virtual int32_t GetValue##id(int32_t*, int32_t*, int32_t*);
#define HBW_FG_GRVRARI(id) int32_t CHBWSettings::GetValue##id(int32_t*, int32_t*, int32_t*) { return -1; }
#define HBW_DG_G65541(id) virtual int32_t GetValue##id(int32_t*, int32_t*, int32_t*);
#define HBW_FG_G65541(id) int32_t CHBWSettings::GetValue##id(int32_t*, int32_t*, int32_t*) { return -1; }
#define HBW_DG_G65537(id) virtual int32_t GetValue##id(char*);
#define HBW_FG_G65537(id) int32_t CHBWSettings::GetValue##id(char*) { return -1; }
#define HBW_DG_GPC2S(id) virtual int32_t GetValue##id(int32_t, char*, const char*, int32_t*);
#define HBW_FG_GPC2S(id) int32_t CHBWSettings::GetValue##id(int32_t, char*, const char*, int32_t*) { return -1; }
#define HBW_DG_GRPRSREC(id) virtual int32_t GetValue##id(int32_t*, int32_t*, int32_t*, char*);
#define HBW_FG_GRPRSREC(id) int32_t CHBWSettings::GetValue##id(int32_t*, int32_t*, int32_t*, char*) { return -1; }
#define HBW_DG_GSESPC(id) virtual int32_t GetValue##id(int32_t, int32_t, int32_t, char*);
#define HBW_FG_GSESPC(id) int32_t CHBWSettings::GetValue##id(int32_t, int32_t, int32_t, char*) { return -1; }
#define HBW_DG_GRSRERSP(id) virtual int32_t GetValue##id(int32_t*, int32_t*, int32_t*);
#define HBW_FG_GRSRERSP(id) int32_t CHBWSettings::GetValue##id(int32_t*, int32_t*, int32_t*) { return -1; }
#define HBW_DG_GT9(id) virtual int32_t GetValue##id(char*);
#define HBW_FG_GT9(id) int32_t CHBWSettings::GetValue##id(char*) { return -1; }
// The get takes three numbers behind the text where SCLIP takes two. Set and get forms are chosen
// separately for an id, so their parameter lists need not match.
#define HBW_DG_GCLIP(id) virtual int32_t GetValue##id(char*, int32_t, int32_t, int32_t);
#define HBW_FG_GCLIP(id) int32_t CHBWSettings::GetValue##id(char*, int32_t, int32_t, int32_t) { return -1; }
#define HBW_DG_GNONE(id)
#define HBW_FG_GNONE(id)
#define HBW_DG_GM1(id)
#define HBW_FG_GM1(id)
