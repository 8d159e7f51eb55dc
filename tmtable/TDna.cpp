// CTDna: two-state melting temperature of a DNA duplex from its nearest-neighbour stacks.
#include "TDna.h"

// Number of bases the methods read from m_cDna; it must match the sequence stored there.
int DNA_LENGTH = 12;
// Shared by all CTDna objects. It must point to an array from new[] before one is constructed,
// with room for index DNA_LENGTH, where the mark is read. The destructor frees it.
char* m_cDna = nullptr;

const char DNA_TABLE[16][3] = {"AA", "TT", "AT", "TA", "CA", "TG", "GT", "AC",
                               "CT", "AG", "GA", "TC", "CG", "GC", "GG", "CC"};

// Maps a code, the index in DNA_TABLE, to a row of THERMO_TABLE. A stack and its reverse
// complement share a row: CA is code 4, TG code 5, and both use row 3.
const int SEQ2THERMO_TABLE[16] = {0, 0, 1, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 8, 9, 9};

// Unified nearest-neighbour parameters (SantaLucia 1998).
const double THERMO_TABLE[10][3] = {
    {-7.9, -22.2, -1.00},   // AA/TT
    {-7.2, -20.4, -0.88},   // AT/TA
    {-7.2, -21.3, -0.58},   // TA/AT
    {-8.5, -22.7, -1.45},   // CA/GT
    {-8.4, -22.4, -1.44},   // GT/CA
    {-7.8, -21.0, -1.28},   // CT/GA
    {-8.2, -22.2, -1.30},   // GA/CT
    {-10.6, -27.2, -2.17},  // CG/GC
    {-9.8, -24.4, -2.24},   // GC/CG
    {-8.0, -19.9, -1.84},   // GG/CC
};

// Complement by character code, filled by the first constructor; 0 means no partner.
char BASEPAIR_TABLE[90] = {0};

namespace {

// Adds the initiation terms of a terminal base.
void add_terminal(char base, double& delta_s, double& delta_h) {
  if (base == 'C' || base == 'G') {
    delta_s += -2.8;
    delta_h += 0.1;
  } else if (base == 'A' || base == 'T') {
    delta_s += 4.1;
    delta_h += 2.3;
  }
}

}  // namespace

CTDna::CTDna() : m_dMeltingTemperature(0), m_dDeltaS(0), m_dDeltaH(0) {
  m_cDna[0] = '\0';
  if (BASEPAIR_TABLE[static_cast<int>('A')] == 0) {
    BASEPAIR_TABLE[static_cast<int>('A')] = 'T';
    BASEPAIR_TABLE[static_cast<int>('T')] = 'A';
    BASEPAIR_TABLE[static_cast<int>('C')] = 'G';
    BASEPAIR_TABLE[static_cast<int>('G')] = 'C';
  }
}

CTDna::~CTDna() {
  delete[] m_cDna;
  m_cDna = nullptr;
}

int CTDna::GetNumberOfGC() {
  int count = 0;
  for (int i = 0; i < DNA_LENGTH - 1; i++) {
    if (m_cDna[i] == 'G' || m_cDna[i] == 'C') count++;
  }
  return count;
}

bool CTDna::IsSelfcomplementary(bool bCheck) {
  // Without bCheck nothing is compared: the answer is the '*' mark that must already stand behind
  // the last base.
  if (!bCheck) return m_cDna[DNA_LENGTH] == '*';
  for (int i = 0; i < DNA_LENGTH / 2; i++) {
    if (GetBasePair(m_cDna[i]) != m_cDna[DNA_LENGTH - 1 - i]) return false;
  }
  return true;
}

double CTDna::GetMeltingTemperature() {
  m_dDeltaH = 0;
  m_dDeltaS = 0;
  for (int i = 0; i < DNA_LENGTH - 1; i++) {
    const int code = ReadDnaCode(m_cDna + i);
    m_dDeltaH += ReadThermoTable(code, 0);
    m_dDeltaS += ReadThermoTable(code, 1);
  }
  add_terminal(m_cDna[0], m_dDeltaS, m_dDeltaH);
  add_terminal(m_cDna[DNA_LENGTH - 1], m_dDeltaS, m_dDeltaH);
  // The denominators carry the concentration term R ln(x) of the two-state model at a
  // total strand concentration Ct of 40 nM (R = 1.987 cal/(mol K)): x = Ct / 4 = 1e-8 M for
  // two different strands, x = Ct = 4e-8 M for one self-complementary strand.
  if (IsSelfcomplementary(false)) {
    m_dDeltaS += -1.4;
    m_dMeltingTemperature = 1000 * m_dDeltaH / (m_dDeltaS - 33.84732574) - 273.15;
  } else {
    m_dMeltingTemperature = 1000 * m_dDeltaH / (m_dDeltaS - 36.60189264) - 273.15;
  }
  return m_dMeltingTemperature;
}

char CTDna::GetBasePair(char cBase) {
  // Unsigned, so that a negative char cannot index before the table.
  const unsigned char c = static_cast<unsigned char>(cBase);
  return c < sizeof BASEPAIR_TABLE ? BASEPAIR_TABLE[c] : 0;
}

// Compares the letters themselves, not their complements: ATTA passes here, ATAT only in
// IsSelfcomplementary.
bool CTDna::IsPalindromic() {
  for (int i = 0; i < DNA_LENGTH / 2; i++) {
    if (m_cDna[i] != m_cDna[DNA_LENGTH - 1 - i]) return false;
  }
  return true;
}

double CTDna::ReadThermoTable(int iDnaCode, int iDelta) {
  return THERMO_TABLE[SEQ2THERMO_TABLE[iDnaCode]][iDelta];
}

const char* CTDna::ReadDnaName(int iDnaCode) { return DNA_TABLE[iDnaCode]; }

int CTDna::ReadDnaCode(const char* pDna) {
  for (int code = 0; code < 16; code++) {
    if (DNA_TABLE[code][0] == pDna[0] && DNA_TABLE[code][1] == pDna[1]) return code;
  }
  return -1;
}
