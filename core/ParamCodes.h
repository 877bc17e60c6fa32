/*
 * Fixes the list of setting codes and their positions, on which the rest depends: a code is turned
 * into its index by a linear search, an index into its code by reading the array. The search
 * exists twice, once for compile-time checks on string views and once for QString at run time, and
 * both answer alike. The seeding walks the same array, so adding a code here is enough for it to
 * get its row in PARAM, with an empty value unless a default is declared for it.
 */
#pragma once

#include <QLatin1String>
#include <QString>
#include <array>
#include <string_view>

// The name is enough here, since SeedParamRows only takes a reference; a caller that opens the
// database includes the full type itself.
class TDatabase;

// Must equal the number of codes listed below, whose last index is 284. One code too many stops
// the build, but one too few does not: the array would end with an empty entry, which the search
// would find for an empty code and the seeding would insert as a row. Raise it by one with each
// code added.
inline constexpr int ParamCodeCount = 285;

namespace ParamCodeTable {
using namespace Qt::Literals::StringLiterals;
// The number before each line is the index of its first code, five to a line: ANNEE, fourth on the
// line marked 5, has index 8 and so tag 9. New codes go at the end. Inserting or removing one in
// the middle shifts all those after it, and window controls tagged with the old positions would
// then show and save another setting. The namespace keeps the using directive that the _L1 suffix
// needs from reaching every file that includes this header.
inline constexpr std::array<QLatin1String, ParamCodeCount> Codes = {
    /*   0 */ "NB_J_LETR1"_L1, "NB_J_LETR2"_L1, "NB_J_LETR3"_L1, "NOM_ECOLE"_L1,  "ADRS_ECOLE"_L1,
    /*   5 */ "NUM_ECOLE"_L1,  "CP_ECOLE"_L1,   "LOCA_ECOLE"_L1, "ANNEE"_L1,      "FLG_RETARD"_L1,
    /*  10 */ "INTERV_RET"_L1, "MAXABSMAT"_L1,  "MAXABSMIDI"_L1, "VERSION"_L1,    "TEL_ECOLE"_L1,
    /*  15 */ "IMPLANTA"_L1,   "SRCINFELEV"_L1, "CPT_ABSENC"_L1, "NOM_OFFIC"_L1,  "DIR_NOM"_L1,
    /*  20 */ "DIR_PRENOM"_L1, "DIR_FONCT"_L1,  "DIR_TITRE"_L1,  "LIB_IMPL"_L1,   "GSM_CONNEX"_L1,
    /*  25 */ "GSM_PORT"_L1,   "ABSCOURIMP"_L1, "MAXDEMIJOU"_L1, "MERCRED_PM"_L1, "CLASSDISPL"_L1,
    /*  30 */ "FRMT_CARTE"_L1, "COMM_BULLE"_L1, "COLORECHEC"_L1, "SMS_SENDER"_L1, "SMS_CPTCLI"_L1,
    /*  35 */ "SMS_LOGCLI"_L1, "SMS_PASCLI"_L1, "SMS_ACRECO"_L1, "FASE"_L1,       "VERSIONDB"_L1,
    /*  40 */ "MD_PREINSC"_L1, "TOTPERIODE"_L1, "COMMENTBUL"_L1, "PROFVISION"_L1, "OPENZONE"_L1,
    /*  45 */ "OLDBULPROF"_L1, "LETTRE_PDL"_L1, "COL_SORTIE"_L1, "ABS_WORD"_L1,   "COMP_MAITR"_L1,
    /*  50 */ "COMP_NMAIT"_L1, "XEROX_PERS"_L1, "SMS_PROXY"_L1,  "SMS_PXPORT"_L1, "SMTP_SRV"_L1,
    /*  55 */ "EMAIL_ABS"_L1,  "SMTP_SEND"_L1,  "EMAIL_SNDR"_L1, "EMAIL_RSPN"_L1, "IMP_TITUL"_L1,
    /*  60 */ "CER_IMPL"_L1,   "WEB_URL"_L1,    "BUL_GROUPE"_L1, "TYPE_SCAN"_L1,  "MOD_CONSEI"_L1,
    /*  65 */ "USE_LOGO"_L1,   "GA_IMPL1"_L1,   "GA_IMPL2"_L1,   "COTE_EDU"_L1,   "PERIOD_PIA"_L1,
    /*  70 */ "EV_COMP_1E"_L1, "PRIX_REPAS"_L1, "NUM_CPT"_L1,    "SCAN_DIR"_L1,   "MOD_REPAS"_L1,
    /*  75 */ "CODE_NC"_L1,    "BUL_MODULE"_L1, "SYNCH_PTS"_L1,  "BUL_PONDER"_L1, "RESTR_EDUC"_L1,
    /*  80 */ "MODIF_JOUR"_L1, "AN_NEWPIA"_L1,  "EMAIL_EXP"_L1,  "SYSTEM_MSG"_L1, "VIR_COMPTE"_L1,
    /*  85 */ "VIR_BIC"_L1,    "VIR_NOMECO"_L1, "VIR_ADRESS"_L1, "VIR_CP"_L1,     "VIR_LOCALI"_L1,
    /*  90 */ "RAP_LIMDAY"_L1, "ALLELV_PRF"_L1, "FORCE_PROF"_L1, "TYPE_BANK"_L1,  "SYNCH_COM"_L1,
    /*  95 */ "REPA_LIMIT"_L1, "WEB_ECOLE"_L1,  "SYNCH_CDC"_L1,  "REPA_ALERT"_L1, "WEB_VERS"_L1,
    /* 100 */ "REPA_COMPT"_L1, "REPA_BIC"_L1,   "REPA_ECOLE"_L1, "REPA_ADRES"_L1, "REPA_LOCAL"_L1,
    /* 105 */ "REPA_CP"_L1,    "REPA_TYP_B"_L1, "SYNCH_ABS"_L1,  "SYNCH_COMM"_L1, "SYNCH_PHOT"_L1,
    /* 110 */ "POURC_OME"_L1,  "NO_AJOURNE"_L1, "REPA_HEURE"_L1, "NOCHK_GRIL"_L1, "ELEV_2SESS"_L1,
    /* 115 */ "REPA_MULTI"_L1, "PRC_ZORNE"_L1,  "PROV_FRAIS"_L1, "SCANALLPER"_L1, "PIAERASMUS"_L1,
    /* 120 */ "SIGNATURE"_L1,  "SYNCH_REPA"_L1, "SIEL_MAIL"_L1,  "PIA_CONFIG"_L1, "SCAN_UPDIR"_L1,
    /* 125 */ "CODE_BORNE"_L1, "BORNE_EXTE"_L1, "BORNE_INTE"_L1, "BORNE_FACT"_L1, "BORNE_PERS"_L1,
    /* 130 */ "SCAN_FTP_A"_L1, "SCAN_FTP_U"_L1, "SCAN_FTP_P"_L1, "FLG_PROVIS"_L1, "TYPE_DECOM"_L1,
    /* 135 */ "FLG_FRAIS"_L1,  "SYNCH_RPS"_L1,  "PRJ_VISA"_L1,   "TAB_IMPLAN"_L1, "PRJ_EXDEF"_L1,
    /* 140 */ "FLG_ABS_SY"_L1, "BYPASS1"_L1,    "NO_LOG_ELE"_L1, "MOD_TOLVIR"_L1, "PRJ_AIDE"_L1,
    /* 145 */ "FLG_RESERV"_L1, "SYNCH_EVAL"_L1, "SYNCH_MODU"_L1, "LMV_QUALIF"_L1, "PRJ_ACTIVI"_L1,
    /* 150 */ "PRJ_DOCUSE"_L1, "SMTP_USER"_L1,  "SMTP_PASS"_L1,  "SMTP_PORT"_L1,  "PRJ_CONNEC"_L1,
    /* 155 */ "MAIL_ECOLE"_L1, "FLG_TARIF"_L1,  "CODE_REPAS"_L1, "RFID_REPAS"_L1, "PRJ_FONDAM"_L1,
    /* 160 */ "REPA_BONUS"_L1, "REGL_TARIF"_L1, "SCAN_REPA1"_L1, "FRAIS_BIBL"_L1, "MULTI_SIEL"_L1,
    /* 165 */ "SOLDE_FACT"_L1, "NBR_RESERV"_L1, "FIX_APOSTR"_L1, "DASPA_EXP"_L1,  "MODULE_UPD"_L1,
    /* 170 */ "MAX_EXTRA"_L1,  "COMTITU_EX"_L1, "RDP_DOC"_L1,    "PRJ_INSCRI"_L1, "FLG_CONGE"_L1,
    /* 175 */ "REPAS_LMV"_L1,  "TABL_PHOTO"_L1, "TABL_REPAS"_L1, "PMS_NOM"_L1,    "PMS_ADRESS"_L1,
    /* 180 */ "PMS_CP"_L1,     "PMS_LOCALI"_L1, "WIN_SRV_IP"_L1, "WIN_DOMAIN"_L1, "WIN_USR_OU"_L1,
    /* 185 */ "WIN_GRP"_L1,    "WIN_GRP_OU"_L1, "TYPE_PO"_L1,    "SMTP_TLS"_L1,   "PRJ_GARDER"_L1,
    /* 190 */ "RESERV_H24"_L1, "MATR_MODIF"_L1, "FULLINSCRI"_L1, "REP_PRIMJ2"_L1, "REP_MULRES"_L1,
    /* 195 */ "MODUL_TEND"_L1, "PV_EDUC"_L1,    "REPA_LIMIF"_L1, "FAIT_LMV"_L1,   "REPAS_EXTE"_L1,
    /* 200 */ "NEW_SEARCH"_L1, "REPA_MERCR"_L1, "POINTEUSE"_L1,  "ARCHIV_REP"_L1, "SCAN_FTP_T"_L1,
    /* 205 */ "LIV_CAT_VT"_L1, "OLD_REGIST"_L1, "RET_SANCT"_L1,  "STAGE_LMV"_L1,  "POURC_PRT"_L1,
    /* 210 */ "TAB_CONSCL"_L1, "CORRECTIF"_L1,  "SMS_ABS"_L1,    "RESCLA_SEC"_L1, "PRJ_BULPVE"_L1,
    /* 215 */ "PRJ_PERSO"_L1,  "SMS_SYNCH"_L1,  "FOND_SPEC"_L1,  "GRPPER_ACT"_L1, "JUS_EX_LMV"_L1,
    /* 220 */ "FRAIS_ADAP"_L1, "LMV_INDICA"_L1, "SYNCH_PVE"_L1,  "API_URL"_L1,    "PRJ_CARNET"_L1,
    /* 225 */ "PRJ_SIGNAL"_L1, "GARD_ONE_N"_L1, "ECOLE_BCE"_L1,  "TABL_RESER"_L1, "R_IF_PAYAN"_L1,
    /* 230 */ "R_IS_PAYAN"_L1, "NO_EXA_DEC"_L1, "SMS_CLEAN"_L1,  "CODE_FASE2"_L1, "SYNCH_GARD"_L1,
    /* 235 */ "REPA_HEURF"_L1, "PRJ_MAIL2"_L1,  "PRJ_BUL_FO"_L1, "TABL_FTP_A"_L1, "TABL_FTP_U"_L1,
    /* 240 */ "TABL_FTP_P"_L1, "SMS_EXTEND"_L1, "HEUR_EXTRA"_L1, "REPA_FTP"_L1,   "MULTI_PROF"_L1,
    /* 245 */ "PRJ_DOCBIS"_L1, "ABS_AM_FIN"_L1, "ABS_PM_DEB"_L1, "NEW_SCAN"_L1,   "LMV_GARD"_L1,
    /* 250 */ "SIGNATURE2"_L1, "SIGNATU_ON"_L1, "SITE_WEB"_L1,   "FACEBOOK"_L1,   "MULTISIEL2"_L1,
    /* 255 */ "SERVEUR15"_L1,  "MULTI_SCAN"_L1, "SMS_SYNCH2"_L1, "FRAI_QUANT"_L1, "PRJ_SPES"_L1,
    /* 260 */ "MODUL_MAX"_L1,  "V_REPAS"_L1,    "V_FRAIS"_L1,    "PASS_CMPLX"_L1, "SCAN_2026"_L1,
    /* 265 */ "SCAN_0000"_L1,  "NBR_RESER2"_L1, "PRJ_ABS_FO"_L1, "PRJ_CAR_FO"_L1, "SYNCH_AMEN"_L1,
    /* 270 */ "LMV_IMPLAN"_L1, "LMV_AMENAG"_L1, "CH_PER_RES"_L1, "PRJ_ATTRIB"_L1, "PRJ_TRONC"_L1,
    /* 275 */ "TC_NO_NOTE"_L1, "REPOR_REPA"_L1, "FLG_LIMITA"_L1, "TRONC_ABCD"_L1, "STAT_EMETT"_L1,
    /* 280 */ "STAT_FTP_U"_L1, "STAT_FTP_P"_L1, "AGE_FTP_U"_L1,  "AGE_FTP_P"_L1,  "SMS_RELAIS"_L1};
} // namespace ParamCodeTable

// The setting codes of PARAM, in their fixed order: a control of the
// parameters window is bound to a code by its tag, the code's index + 1.
inline constexpr const std::array<QLatin1String, ParamCodeCount> &ParamCodes = ParamCodeTable::Codes;

// -1 for a code that is not in the table.
constexpr int ParamCodeIndex(std::string_view code)
{
    // The view is built from pointer and length, so the comparison covers the exact text: case
    // counts and blanks are not trimmed, "annee" or "ANNEE " giving -1. Were a code listed twice,
    // the first position would win and the second could never be reached by name.
    for (int i = 0; i < ParamCodeCount; ++i)
        if (std::string_view(ParamCodes[i].data(), ParamCodes[i].size()) == code)
            return i;
    return -1;
}
// For codes known only at run time, as in a query or a window; it cannot serve in a static_assert,
// where the string view form is needed.
int ParamCodeIndex(const QString &code);

// The value a fresh database holds for the code; a numeric setting whose
// stored text cannot be read falls back to it.
QString ParamDefaultValue(const QString &code);
// The ACTIF column a fresh database holds for the code (only ABS_WORD reads it).
QString ParamDefaultActif(const QString &code);

// One PARAM row per code, inserted where missing; existing rows are kept.
void SeedParamRows(TDatabase &db);
