#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

class QLibrary;
class TGroupeClasseProf;
class TListeEleves;
class TLogTechnique;
class TMatiere;
class TProfesseur;
class TSynchroLog;

// The school's settings as typed fields, one per PARAM code, filled by
// TDataModule1::LoadParameters. A code missing from PARAM leaves its field as
// the previous load left it. Fields without a code are written only by their
// one owner (alias chooser, registry reading, report-card windows, main
// window) and survive the loads. A null QImage is "no picture".
struct TQuioGlobalParams
{
    bool ABSCOURIMP = false;
    int MAXDEMIJOU = 0;
    bool MERCRED_PM = false;
    int ANNEE = 0;
    QString SRCINFELEV;
    quint8 CLASSDISPL = 0;
    int FRMT_CARTE = 0;
    QString COMM_BULLE;
    int COLORECHEC = 0;
    int SMS_SENDER = 0;
    QString SMS_CPTCLI;
    QString SMS_LOGCLI;
    QString SMS_PASCLI;
    QString SMS_ACRECO;
    QString FASE;
    QString DatabaseAlias;
    bool MD_PREINSC = false;
    int NB_J_LETR1 = 0;
    int NB_J_LETR2 = 0;
    int NB_J_LETR3 = 0;
    int TOTPERIODE = 0;
    bool COMMENTBUL = false;
    int PROFVISION = 0;
    int OPENZONE = 0;
    int OLDBULPROF = 0;
    int LETTRE_PDL = 0;
    bool COL_SORTIE = false;
    bool ABS_WORD = false;
    int COMP_MAITR = 0;
    int COMP_NMAIT = 0;
    bool XEROX_PERS = false;
    QString SMS_PROXY;
    QString SMS_PXPORT;
    QString SMTP_SRV;
    int SMTP_PORT = 0;
    QString SMTP_USER;
    QString SMTP_PASS;
    bool SMTP_TLS = false;
    QString EMAIL_ABS;
    QString EMAIL_RSPN;
    QString EMAIL_SNDR;
    int SMTP_SEND = 0;
    bool IMP_TITUL = false;
    bool CER_IMPL = false;
    QString WEB_URL;
    bool BUL_GROUPE = false;
    int TYPE_SCAN = 0;
    bool ConseilClasseActif = false;
    QImage Logo;
    bool USE_LOGO = false;
    QString GA_IMPL1;
    QString GA_IMPL2;
    int COTE_EDU = 0;
    int PERIOD_PIA = 0;
    bool EV_COMP_1E = false;
    Currency PRIX_REPAS;
    QString NUM_CPT;
    bool SCAN_DIR = false;
    bool MOD_REPAS = false;
    QString CODE_NC;
    bool BUL_MODULE = false;
    TDateTime SYNCH_PTS;
    bool BUL_PONDER = false;
    bool RESTR_EDUC = false;
    int MODIF_JOUR = 0;
    int AN_NEWPIA = 0;
    QString EMAIL_EXP;
    bool SYSTEM_MSG = false;
    QString VIR_COMPTE;
    QString VIR_BIC;
    QString VIR_NOMECO;
    QString VIR_ADRESS;
    QString VIR_CP;
    QString VIR_LOCALI;
    int RAP_LIMDAY = 0;
    bool ALLELV_PRF = false;
    bool FORCE_PROF = false;
    quint8 TYPE_BANK = 0;
    bool SYNCH_COM = false;
    double REPA_LIMIT = 0.0;
    QString WEB_ECOLE;
    bool SYNCH_CDC = false;
    double REPA_ALERT = 0.0;
    int WEB_VERS = 0;
    QString REPA_COMPT;
    QString REPA_BIC;
    QString REPA_ECOLE;
    QString REPA_ADRES;
    QString REPA_CP;
    QString REPA_LOCAL;
    quint8 REPA_TYP_B = 0;
    TDateTime SYNCH_ABS;
    TDateTime SYNCH_COMM;
    TDateTime SYNCH_PHOT;
    bool POURC_OME = false;
    bool NO_AJOURNE = false;
    TDateTime REPA_HEURE;
    bool NOCHK_GRIL = false;
    bool ELEV_2SESS = false;
    bool REPA_MULTI = false;
    bool PRC_ZORNE = false;
    QString NOM_OFFIC;
    QString ADRS_ECOLE;
    QString CP_ECOLE;
    QString LOCA_ECOLE;
    QString TEL_ECOLE;
    QString MAIL_ECOLE;
    QString DIR_NOM;
    QString DIR_PRENOM;
    QString DIR_FONCT;
    int PROV_FRAIS = 0;
    bool SCANALLPER = false;
    bool PIAERASMUS = false;
    QImage Signature;
    // The stored JPEG bytes; empty when there is no picture.
    QByteArray SignatureJpeg;
    bool SIGNATURE = false;
    bool SYNCH_REPA = false;
    bool SIEL_MAIL = false;
    bool PIA_CONFIG = false;
    QString SCAN_UPDIR;
    int CODE_BORNE = 0;
    int BORNE_EXTE = 0;
    int BORNE_INTE = 0;
    int BORNE_FACT = 0;
    int BORNE_PERS = 0;
    QString SCAN_FTP_A;
    QString SCAN_FTP_U;
    QString SCAN_FTP_P;
    QString TABL_FTP_A;
    QString TABL_FTP_U;
    QString TABL_FTP_P;
    bool FLG_PROVIS = false;
    int TYPE_DECOM = 0;
    bool FLG_FRAIS = false;
    TDateTime SYNCH_RPS;
    bool PRJ_VISA = false;
    QString TAB_IMPLAN;
    bool PRJ_EXDEF = false;
    QString NOM_ECOLE;
    bool FLG_ABS_SY = false;
    bool BYPASS1 = false;
    bool NO_LOG_ELE = false;
    bool MOD_TOLVIR = false;
    bool CentreAideActif = false;
    bool FLG_RESERV = false;
    TDateTime SYNCH_EVAL;
    TDateTime SYNCH_MODU;
    bool LMV_QUALIF = false;
    bool PRJ_ACTIVI = false;
    bool PRJ_DOCUSE = false;
    bool ModeTerminalKiosk = false;
    bool PRJ_CONNEC = false;
    bool FLG_TARIF = false;
    bool CODE_REPAS = false;
    bool RFID_REPAS = false;
    bool PRJ_FONDAM = false;
    bool REPA_BONUS = false;
    int REGL_TARIF = 0;
    int SCAN_REPA1 = 0;
    bool FRAIS_BIBL = false;
    bool MULTI_SIEL = false;
    bool SOLDE_FACT = false;
    int NBR_RESERV = 0;
    bool FIX_APOSTR = false;
    bool DASPA_EXP = false;
    bool MODULE_UPD = false;
    bool ModeSpecialise = false;
    bool NomOfficielParticulier1 = false;
    int MAX_EXTRA = 0;
    bool COMTITU_EX = false;
    int RDP_DOC = 0;
    QString IMPLANTA;
    bool PRJ_INSCRI = false;
    bool FLG_CONGE = false;
    int REPAS_LMV = 0;
    TDateTime TABL_PHOTO;
    int TABL_REPAS = 0;
    QString PMS_NOM;
    QString PMS_ADRESS;
    QString PMS_CP;
    QString PMS_LOCALI;
    QString WIN_SRV_IP;
    QString WIN_DOMAIN;
    QString WIN_USR_OU;
    QString WIN_GRP;
    QString WIN_GRP_OU;
    int TYPE_PO = 0;
    // Read from the code PRJ_GARDER (the code column's historical width).
    bool PRJ_GARDERI = false;
    bool RESERV_H24 = false;
    bool MATR_MODIF = false;
    bool FULLINSCRI = false;
    bool REP_PRIMJ2 = false;
    bool REP_MULRES = false;
    int MODUL_TEND = 0;
    bool PV_EDUC = false;
    double REPA_LIMIF = 0.0;
    bool FAIT_LMV = false;
    bool RegleDepuis2022 = false;
    bool REPAS_EXTE = false;
    bool NEW_SEARCH = false;
    bool REPA_MERCR = false;
    bool POINTEUSE = false;
    QString ECOLE_BCE;
    QString CompteGarderie;
    QString BicGarderie;
    QString EcoleGarderie;
    QString AdresseGarderie;
    QString LocaliteGarderie;
    QString CpGarderie;
    QString AttestationGarderieTexte;
    QString AttestationGarderieBce;
    QString GARD_ONE_N;
    bool ARCHIV_REP = false;
    bool ModeDebug = false;
    int SCAN_FTP_T = 0;
    bool OLD_REGIST = false;
    int LIV_CAT_VT = 0;
    int RET_SANCT = 0;
    bool STAGE_LMV = false;
    int POURC_PRT = 0;
    bool TAB_CONSCL = false;
    int CORRECTIF = 0;
    int SMS_ABS = 0;
    bool RESCLA_SEC = false;
    bool PRJ_BULPVE = false;
    bool PRJ_PERSO = false;
    TDateTime SMS_SYNCH;
    bool FOND_SPEC = false;
    QString GRPPER_ACT;
    QString JUS_EX_LMV;
    bool FRAIS_ADAP = false;
    bool LMV_INDICA = false;
    TDateTime SYNCH_PVE;
    QString IdentifiantLumeval;
    QString API_URL;
    bool PRJ_CARNET = false;
    bool PRJ_SIGNAL = false;
    int TABL_RESER = 0;
    bool R_IF_PAYAN = false;
    bool R_IS_PAYAN = false;
    int NO_EXA_DEC = 0;
    bool SMS_CLEAN = false;
    QString CODE_FASE2;
    TDateTime SYNCH_GARD;
    TDateTime REPA_HEURF;
    bool PRJ_MAIL2 = false;
    bool PRJ_BUL_FO = false;
    bool SMS_EXTEND = false;
    bool HEUR_EXTRA = false;
    bool REPA_FTP = false;
    bool NomOfficielParticulier2 = false;
    bool MULTI_PROF = false;
    bool PRJ_DOCBIS = false;
    int ABS_AM_FIN = 0;
    int ABS_PM_DEB = 0;
    bool NEW_SCAN = false;
    bool LMV_GARD = false;
    bool SIGNATURE2 = false;
    bool SIGNATU_ON = false;
    QString SITE_WEB;
    QString FACEBOOK;
    bool MULTISIEL2 = false;
    QString SERVEUR15;
    bool MULTI_SCAN = false;
    QString CleSmsNouveauModule;
    TDateTime SMS_SYNCH2;
    bool NouveauModuleSmsActif = false;
    bool FRAI_QUANT = false;
    bool PRJ_SPES = false;
    int MODUL_MAX = 0;
    QString V_REPAS;
    QString V_FRAIS;
    bool FaseParticulier = false;
    bool PASS_CMPLX = false;
    QString ParamEcole3;
    bool SCAN_2026 = false;
    bool SCAN_0000 = false;
    int NBR_RESER2 = 0;
    bool PRJ_ABS_FO = false;
    bool PRJ_CAR_FO = false;
    TDateTime SYNCH_AMEN;
    bool LMV_IMPLAN = false;
    bool LMV_AMENAG = false;
    bool CH_PER_RES = false;
    bool PRJ_ATTRIB = false;
    bool VueAdaptee = false;
    bool PRJ_TRONC = false;
    bool TC_NO_NOTE = false;
    bool REPOR_REPA = false;
    bool FLG_LIMITA = false;
    bool TRONC_ABCD = false;
    bool ModeMaintenance = false;
};

struct TQuioCommunicationInfo
{
    QString Version;
    bool IsWindowsServer = false;
};

// The run-time variables of the logged-in use. The objects referenced are
// owned elsewhere; nothing here frees them.
struct TQuioGlobalVar
{
    TListeEleves *ElevesGroupe = nullptr;
    TGroupeClasseProf *GroupeSelectionne = nullptr;
    quint8 ModeTriArbre = 0;
    bool AfficherSortis = false;
    bool EstEducateur = false;
    TMatiere *MatiereSelectionnee = nullptr;
    TProfesseur *ProfesseurSelectionne = nullptr;
    QImage LogoImage;
    QLibrary *CommLibrary = nullptr;
    TMatiere *SousMatiereSelectionnee = nullptr;
    bool AfficherPersonnelArchive = false;
    TQuioCommunicationInfo InfoCommunication;
    bool SmsVariante2 = false;
    TSynchroLog *SynchroLog = nullptr;
    TLogTechnique *LogTechnique = nullptr;
};

// The logged-in user.
struct TUser
{
    bool DroitLumeval = false;
    bool DroitModification = false;
    QString NomUtilisateur;
    bool RestreintImplantation = false;
    bool DroitFinance = false;
    bool Distant = false;
    int ConnexionId = 0;
    QString NumCompte;
    bool CompteRepasUtilisateur = false;
    bool CompteFraisUtilisateur = false;
    bool CompteGarderieUtilisateur = false;
    // UTILISATEUR.AUTORISATION, one bit per module of ModulesDroits.
    qint64 Autorisation = 0;
    // Rights are checked from the login on (core/Droits.h).
    bool SessionOuverte = false;
    // The teacher of a teacher's session, 0 otherwise: his own marks need no
    // change right (TDroitEcriture::Professeur).
    int ProfesseurId = 0;
};

extern TQuioGlobalParams GlobalParams;
extern TQuioGlobalVar GlobalVar;
extern TUser CurrentUser;
extern bool OfflineMode;
extern bool StartedOffline;

// Which of the school's three bank accounts the user may work on. Only
// with FLG_LIMITA on does the user's own account restrict them; accounts are
// compared without case or spaces.
void ApplyAccountRule(TUser &user);

// The codes of the users holding the finance right (FLG_FINANCE = 1).
QStringList ReadFinanceUserCodes();
// No finance user at all means nobody is restricted.
bool HasFinanceRight(const QStringList &financeUserCodes, const QString &nomUtilisateur);
void ApplyFinanceRule(TUser &user);

// The workstation connection record (USER_QUIO): a row opened at login with
// the user's code, this computer, the program's version and the server's time,
// whose identifier is CurrentUser.ConnexionId. Database errors reach the
// caller; a failed draw of the counter raises too, the login then failing.
int OpenConnectionRecord(const QString &userCode);
// Stamps the row's end with the server's time; nothing for 0 or a row already
// closed.
void CloseConnectionRecord(int connexionId);

// Dotted version numbers compared number by number ("1.10" is newer than
// "1.6"); an empty or malformed version satisfies nothing.
bool VersionAtLeast(const QString &have, const QString &need);
