// CTDna: melting temperature of a DNA duplex under the unified nearest-neighbour parameters of
// 1998. Every instance works on the process-wide sequence buffer m_cDna of DNA_LENGTH bases.
#pragma once

// Number of bases of every sequence.
extern int DNA_LENGTH;
// The current sequence: DNA_LENGTH bases, an optional '*' marker (self-complementary) and the
// terminator. Allocated by the caller with DNA_LENGTH + 2 characters, released by ~CTDna.
extern char* m_cDna;

// Names of the 16 dinucleotide codes.
extern const char DNA_TABLE[16][3];
// Row of THERMO_TABLE for each dinucleotide code; a dinucleotide and its reverse complement
// share a row.
extern const int SEQ2THERMO_TABLE[16];
// Per stack: enthalpy (kcal/mol), entropy (cal/(mol K)), free energy at 37 degrees (kcal/mol).
extern const double THERMO_TABLE[10][3];
// Watson-Crick partner of A, C, G, T, indexed by the character; 0 elsewhere.
extern char BASEPAIR_TABLE[90];

class CTDna {
 public:
  int GetNumberOfGC();
  bool IsSelfcomplementary(bool bCheck);
  double GetMeltingTemperature();
  static char GetBasePair(char cBase);
  bool IsPalindromic();
  static double ReadThermoTable(int iDnaCode, int iDelta);
  static const char* ReadDnaName(int iDnaCode);
  static int ReadDnaCode(const char* pDna);

  CTDna();
  virtual ~CTDna();

  CTDna(const CTDna&) = delete;
  CTDna& operator=(const CTDna&) = delete;

  double m_dMeltingTemperature;
  double m_dDeltaS;
  double m_dDeltaH;
};
