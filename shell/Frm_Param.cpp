/*
 * Builds the school's settings window from one catalogue: each entry becomes a control on its
 * page, tied to its PARAM row by its code. Charge reads PARAM, fills the controls and keeps what
 * they then show as a baseline; Changements compares with that baseline, and Enregistre hands the
 * differences to SaveParamChanges, reads PARAM again and has the main window follow. A stored
 * secret is not displayed, only replaced or erased. The sites and the two school images are
 * written at once by their own buttons. Pages and test buttons from ParamHooks must be registered
 * before the window is built.
 */
#include "shell/Frm_Param.h"

#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/ImagesEcole.h"
#include "core/ParamCodes.h"
#include "core/ParamEdition.h"
#include "core/SchoolServices.h"
#include "core/Secrets.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/LargeurColonne.h"
#include "model/school/Classe_Implantation.h"
#include "core/TBaseClasse.h"
#include "shell/Frm_Main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <initializer_list>
#include <string_view>
#include <utility>

// Codes the window does not offer, because the program writes them itself:
//   VERSION, VERSIONDB: the program's and the schema's versions, set by the upgrade;
//   SYNCH_PTS, SYNCH_ABS, SYNCH_COMM, SYNCH_PHOT, SYNCH_RPS, SYNCH_EVAL, SYNCH_MODU,
//   SYNCH_PVE, SYNCH_GARD, SYNCH_AMEN: the last synchronisations with the platform;
//   SMS_SYNCH, SMS_SYNCH2: the last reading of the SMS statuses;
//   TABL_PHOTO: the last change of a photo, stamped for the tablets;
//   MODULE_UPD: set by the attribution wizard when module grids changed;
//   LMV_INDICA: set by the windows that change an indicator attribution.

namespace frmparam {
using enum TPageParam;
using enum TControleParam;

// Each entry gives the PARAM code, the page, the label, the kind of control and, on the first
// page, a group title. Order matters: CreePage lays controls out in this order and opens a new
// frame whenever the title differs from the previous entry's, so "Identification", "Envoi des
// statistiques", "Identification" gives three frames. Changements walks the same order. A code
// must appear once: the links are keyed by code, and a second entry would replace the first one's
// link, leaving that control on the page but never filled or saved.
const std::vector<TParamCatalogue> kCatalogueParametres = {
    // The school's identity, its head, the current year, the PMS centre.
    {"NOM_ECOLE", Ecole, u"Dénomination courte", Texte, u"Identification"},
    {"NOM_OFFIC", Ecole, u"Dénomination Officielle", Texte, u"Identification"},
    {"ADRS_ECOLE", Ecole, u"Adresse", Texte, u"Identification"},
    {"NUM_ECOLE", Ecole, u"Numéro", Texte, u"Identification"},
    {"CP_ECOLE", Ecole, u"Code Postal", Texte, u"Identification"},
    {"LOCA_ECOLE", Ecole, u"Localité", Texte, u"Identification"},
    {"TEL_ECOLE", Ecole, u"Téléphone", Texte, u"Identification"},
    {"MAIL_ECOLE", Ecole, u"Courriel", Texte, u"Identification"},
    {"SITE_WEB", Ecole, u"Site internet", Texte, u"Identification"},
    {"FACEBOOK", Ecole, u"Page Facebook", Texte, u"Identification"},
    {"FASE", Ecole, u"Numéro FASE", Texte, u"Identification"},
    {"CODE_FASE2", Ecole, u"Second numéro FASE", Texte, u"Identification"},
    {"STAT_EMETT", Ecole, u"Identifiant d'émetteur (11 chiffres)", Texte, u"Envoi des statistiques"},
    {"STAT_FTP_U", Ecole, u"Statistiques : utilisateur FTP", Texte, u"Envoi des statistiques"},
    {"STAT_FTP_P", Ecole, u"Statistiques : mot de passe FTP", Secret, u"Envoi des statistiques"},
    {"AGE_FTP_U", Ecole, u"Fichier AGE : utilisateur FTP", Texte, u"Envoi des statistiques"},
    {"AGE_FTP_P", Ecole, u"Fichier AGE : mot de passe FTP", Secret, u"Envoi des statistiques"},
    {"ECOLE_BCE", Ecole, u"Numéro d'entreprise (BCE)", Texte, u"Identification"},
    {"IMPLANTA", Ecole, u"N° Implantation visible", Texte, u"Identification"},
    {"LIB_IMPL", Ecole, u"Libellé de l'implantation", Texte, u"Identification"},
    {"TYPE_PO", Ecole, u"Type de pouvoir organisateur", Texte, u"Identification"},
    {"SRCINFELEV", Ecole, u"Source d'information", Source, u"Identification"},
    {"ANNEE", Ecole, u"Année scolaire en cours", Annee, u"Identification"},
    {"DIR_TITRE", Ecole, u"Titre", Texte, u"Direction"},
    {"DIR_NOM", Ecole, u"Nom", Texte, u"Direction"},
    {"DIR_PRENOM", Ecole, u"Prénom", Texte, u"Direction"},
    {"DIR_FONCT", Ecole, u"Fonction Direction", Texte, u"Direction"},
    {"PMS_NOM", Ecole, u"Dénomination", Texte, u"Centre PMS"},
    {"PMS_ADRESS", Ecole, u"Adresse", Texte, u"Centre PMS"},
    {"PMS_CP", Ecole, u"Code Postal", Texte, u"Centre PMS"},
    {"PMS_LOCALI", Ecole, u"Localité", Texte, u"Centre PMS"},

    // Absences, letters to the families, discipline.
    {"NB_J_LETR1", Absences, u"Lettre aux parents (ou à l'élève si majeur) + PMS", Texte},
    {"NB_J_LETR2", Absences, u"Lettre aux parents (ou à l'élève si majeur) + PMS + SAJ (si élève mineur)", Texte},
    {"NB_J_LETR3", Absences, u"Lettre aux parents (ou à l'élève si majeur)", Texte},
    {"LETTRE_PDL", Absences, u"Modèle de lettre des demi-jours", Texte},
    {"ABS_WORD", Absences, u"Utiliser les modèles de lettres en format Word", Case},
    {"MAXDEMIJOU", Absences, u"Max. de ½ jour justifiés par un mot", Texte},
    {"MAXABSMAT", Absences, u"Absences maximales le matin", Texte},
    {"MAXABSMIDI", Absences, u"Absences maximales l'après-midi", Texte},
    {"ABS_AM_FIN", Absences, u"Dernière période du matin", Texte},
    {"ABS_PM_DEB", Absences, u"Première période de l'après-midi", Texte},
    {"MERCRED_PM", Absences, u"Cours le mercredi après midi", Case},
    {"CODE_NC", Absences, u"Codes supplémentaires", Texte},
    {"JUS_EX_LMV", Absences, u"Justifications non publiées sur la plate-forme", Texte},
    {"CPT_ABSENC", Absences, u"Compteur des absences", Texte},
    {"FLG_RETARD", Absences, u"Compter les retards", Case},
    {"INTERV_RET", Absences, u"Intervalle entre deux retards comptés", Texte},
    {"RET_SANCT", Absences, u"Créer un fait disciplinaire tous les", Texte},
    {"ABSCOURIMP", Absences, u"Imprimer les absences aux cours", Case},
    {"FLG_ABS_SY", Absences, u"Synchroniser les absences", Case},
    {"OLD_REGIST", Absences, u"Utiliser l'ancien registre des absences", Case},
    {"FLG_CONGE", Absences, u"Gérer les congés", Case},
    {"PRJ_ABS_FO", Absences, u"Absences au fondamental", Case},
    {"COTE_EDU", Absences, u"Cote maximale des éducateurs", Texte},
    {"RESTR_EDUC", Absences, u"Restreindre les éducateurs à leurs classes", Case},
    {"PV_EDUC", Absences, u"Procès-verbaux des éducateurs", Case},
    {"FAIT_LMV", Absences, u"Rédaction des rapports de comportements sur lumeval", Case},

    // Text messages.
    {"SMS_SENDER", Sms, u"Service d'envoi des SMS", Texte},
    {"SMS_CPTCLI", Sms, u"Compte Client", Texte},
    {"SMS_LOGCLI", Sms, u"Code Utilisateur", Texte},
    {"SMS_PASCLI", Sms, u"Mot de passe", Secret},
    {"SMS_RELAIS", Sms, u"Clé du relais des accusés de réception", Secret},
    {"SMS_ACRECO", Sms, u"Libellé expéditeur", Texte},
    {"SMS_PROXY", Sms, u"Serveur proxy", Texte},
    {"SMS_PXPORT", Sms, u"Port du serveur proxy", Texte},
    {"GSM_CONNEX", Sms, u"Connexion du modem GSM", Gsm},
    {"GSM_PORT", Sms, u"Port du modem GSM", Texte},
    {"SMS_ABS", Sms, u"SMS des absences", Texte},
    {"SMS_CLEAN", Sms, u"Retirer les caractères spéciaux des SMS", Case},
    {"SMS_EXTEND", Sms, u"Autoriser les SMS longs", Case},

    // Mail.
    {"SMTP_SRV", Courriel, u"Serveur de courier sortant (SMTP)", Texte},
    {"SMTP_PORT", Courriel, u"Port du serveur SMTP", Texte},
    {"SMTP_TLS", Courriel, u"Connexion sécurisée (TLS)", Case},
    {"SMTP_USER", Courriel, u"Login du compte mail", Texte},
    {"SMTP_PASS", Courriel, u"Mot de passe du compte mail", Secret},
    {"EMAIL_SNDR", Courriel, u"Libellé de l'expéditeur", Texte},
    {"EMAIL_ABS", Courriel, u"Adresse email de l'expéditeur", Texte},
    {"EMAIL_RSPN", Courriel, u"Adresse email de l'expéditeur", Texte},
    {"EMAIL_EXP", Courriel, u"Adresse de réponse des courriels", Texte},
    {"SMTP_SEND", Courriel, u"Envoi via connexions multiples", Texte},
    {"SIEL_MAIL", Courriel, u"Adresses des familles reprises de Siel", Case},
    {"PRJ_MAIL2", Courriel, u"Second module de courriels", Case},

    // Meals, their kiosk and tablets, childcare.
    {"MOD_REPAS", Repas, u"Module repas actif", Case},
    {"PRIX_REPAS", Repas, u"Prix d'un repas", Texte},
    {"REPA_LIMIT", Repas, u"Découvert autorisé élèves du secondaire", Texte},
    {"REPA_LIMIF", Repas, u"Découvert autorisé élèves du fondamental", Texte},
    {"REPA_ALERT", Repas, u"Seuil d'alerte", Texte},
    {"REPA_HEURE", Repas, u"Heure maximum pour commander un repas au secondaire", Texte},
    {"REPA_HEURF", Repas, u"Heure maximum pour commander un repas au fondamental", Texte},
    {"NBR_RESERV", Repas, u"Nombre maximum de réservation de repas par service", Texte},
    {"NBR_RESER2", Repas, u"Nombre maximum de réservation de repas pour l'école", Texte},
    {"MAX_EXTRA", Repas, u"Nombre maximum de réservation d'extras par élève", Texte},
    {"HEUR_EXTRA", Repas, u"Les extras doivent respecter la limite d'heure de réservation", Case},
    {"RESERV_H24", Repas, u"Les réservations sont clôturées la veille", Case},
    {"REPA_MERCR", Repas, u"Réservation autorisée pour le mercredi", Case},
    {"FLG_RESERV", Repas, u"Pouvoir réserver à partir d'QUIO", Case},
    {"SYNCH_REPA", Repas, u"Synchroniser les soldes repas sur Lumeval", Case},
    {"REPA_COMPT", Repas, u"Compte bénificiaire", Texte},
    {"REPA_BIC", Repas, u"BIC Bénificiaire", Texte},
    {"REPA_ECOLE", Repas, u"Nom de l'école", Texte},
    {"REPA_ADRES", Repas, u"Adresse de l'école", Texte},
    {"REPA_CP", Repas, u"Code postal", Texte},
    {"REPA_LOCAL", Repas, u"Localité", Texte},
    {"REPA_TYP_B", Repas, u"Type de compte", Banques5},
    {"CODE_BORNE", Repas, u"Code de sécurité de la borne restauration", Texte},
    {"BORNE_EXTE", Repas, u"Borne : repas des externes", Texte},
    {"BORNE_INTE", Repas, u"Borne : repas des internes", Texte},
    {"BORNE_FACT", Repas, u"Borne : facturation", Texte},
    {"BORNE_PERS", Repas, u"Borne : repas du personnel", Texte},
    {"SCAN_REPA1", Repas, u"Lecture des cartes au réfectoire", Texte},
    {"TABL_REPAS", Repas, u"Tablettes : mode des repas", Texte},
    {"TABL_RESER", Repas, u"Tablettes : mode des réservations", Texte},
    {"TABL_FTP_A", Repas, u"Tablettes : adresse du serveur FTP", Texte},
    {"TABL_FTP_U", Repas, u"Tablettes : utilisateur FTP", Texte},
    {"TABL_FTP_P", Repas, u"Tablettes : mot de passe FTP", Secret},
    {"REPAS_LMV", Repas, u"Repas sur la plate-forme", Texte},
    {"V_REPAS", Repas, u"Version du module repas", Texte},
    {"REPA_MULTI", Repas, u"Plusieurs repas par jour", Case},
    {"REPA_BONUS", Repas, u"Repas offerts", Case},
    {"CODE_REPAS", Repas, u"Commande des repas par code", Case},
    {"RFID_REPAS", Repas, u"Cartes sans contact au réfectoire", Case},
    {"REPAS_EXTE", Repas, u"Repas des externes", Case},
    {"REP_PRIMJ2", Repas, u"Réservations du primaire à deux jours", Case},
    {"REP_MULRES", Repas, u"Plusieurs réservations par jour", Case},
    {"REPA_FTP", Repas, u"Envoyer les repas par FTP", Case},
    {"REPOR_REPA", Repas, u"Reporter les repas non pris", Case},
    {"R_IF_PAYAN", Repas, u"Repas payants au fondamental", Case},
    {"R_IS_PAYAN", Repas, u"Repas payants au secondaire", Case},
    {"ARCHIV_REP", Repas, u"Archiver les repas", Case},
    {"POINTEUSE", Repas, u"Pointeuse", Case},
    {"CH_PER_RES", Repas, u"Changer la période des réservations", Case},
    {"GARD_ONE_N", Repas, u"Garderie : numéro unique", Texte},
    {"LMV_GARD", Repas, u"Garderies sur la plate-forme", Case},

    // School fees and their bank transfers.
    {"VIR_COMPTE", Frais, u"Compte bénificiaire", Texte},
    {"VIR_BIC", Frais, u"BIC Bénificiaire", Texte},
    {"VIR_NOMECO", Frais, u"Nom de l'école", Texte},
    {"VIR_ADRESS", Frais, u"Adresse de l'école", Texte},
    {"VIR_CP", Frais, u"Code postal", Texte},
    {"VIR_LOCALI", Frais, u"Localité", Texte},
    {"TYPE_BANK", Frais, u"Type de compte", Banques7},
    {"NUM_CPT", Frais, u"Numéro de compte de l'école", Texte},
    {"RAP_LIMDAY", Frais, u"Date limite paiement", Texte},
    {"FLG_PROVIS", Frais, u"Je fonctionne par provision", Case},
    {"PROV_FRAIS", Frais, u"dont le montant de celle-ci est de", Texte},
    {"FLG_FRAIS", Frais, u"Synchroniser les frais scolaire sur Lumeval", Case},
    {"FRAIS_BIBL", Frais, u"Lier les frais au module du prêt des livres", Case},
    {"LIV_CAT_VT", Frais, u"Catégorie liée à la vente d'un livre", Texte},
    {"TYPE_DECOM", Frais, u"Type de décompte", Texte},
    {"REGL_TARIF", Frais, u"Règle des tarifs", Texte},
    {"V_FRAIS", Frais, u"Version du module des frais", Texte},
    {"FLG_TARIF", Frais, u"Tarifs par élève", Case},
    {"SOLDE_FACT", Frais, u"Reporter le solde sur la facture", Case},
    {"FRAIS_ADAP", Frais, u"Frais adaptés", Case},
    {"FRAI_QUANT", Frais, u"Frais par quantité", Case},
    {"FLG_LIMITA", Frais, u"Limiter chaque utilisateur au compte de l'école qui est le sien", Case},

    // The online platform and the school's network.
    {"WEB_URL", Plateforme, u"Adresse de la plate-forme", Texte},
    {"WEB_ECOLE", Plateforme, u"Code de l'école sur la plate-forme", Texte},
    {"WEB_VERS", Plateforme, u"Version de la synchronisation", Texte},
    {"API_URL", Plateforme, u"Adresse de l'API", Texte},
    {"SERVEUR15", Plateforme, u"Serveur de synchronisation", Texte},
    {"SYNCH_COM", Plateforme, u"Synchroniser les communications", Case},
    {"SYNCH_CDC", Plateforme, u"Synchroniser les cahiers de communication", Case},
    {"NO_LOG_ELE", Plateforme, u"Pas de connexion des élèves à la plate-forme", Case},
    {"PASS_CMPLX", Plateforme, u"Mots de passe complexes", Case},
    {"LMV_QUALIF", Plateforme, u"Qualifications sur la plate-forme", Case},
    {"LMV_IMPLAN", Plateforme, u"Implantations sur la plate-forme", Case},
    {"LMV_AMENAG", Plateforme, u"Aménagements sur la plate-forme", Case},
    {"STAGE_LMV", Plateforme, u"Stages sur la plate-forme", Case},
    {"WIN_SRV_IP", Plateforme, u"Adresse du serveur Windows", Texte},
    {"WIN_DOMAIN", Plateforme, u"Domaine Windows", Texte},
    {"WIN_USR_OU", Plateforme, u"Unité d'organisation des utilisateurs", Texte},
    {"WIN_GRP", Plateforme, u"Groupe Windows", Texte},
    {"WIN_GRP_OU", Plateforme, u"Unité d'organisation des groupes", Texte},

    // Report cards, certificates, cards and scanned documents.
    {"TOTPERIODE", Documents, u"Nombre maximum de périodes", Texte},
    {"OLDBULPROF", Documents, u"Module Professeur", Texte},
    {"COMP_MAITR", Documents,
     u"Compétences bien maîtrisées pour les matières dont le pourcentage annuel est supérieur à", Texte},
    {"COMP_NMAIT", Documents,
     u"Compétences non maîtrisées pour les matières dont le pourcentage annuel est inférieur à", Texte},
    {"PERIOD_PIA", Documents, u"Nombre maximal de périodes d'évaluation", Texte},
    {"MODIF_JOUR", Documents, u"Autoriser la modification pendant", Texte},
    {"AN_NEWPIA", Documents, u"Première année du nouveau PIA", Texte},
    {"PROFVISION", Documents, u"Vision des professeurs", Texte},
    {"OPENZONE", Documents, u"Zone libre du bulletin", Texte},
    {"COMM_BULLE", Documents, u"Commentaire du bulletin", Texte},
    {"COLORECHEC", Documents, u"Couleur des échecs", Texte},
    {"CLASSDISPL", Documents, u"Affichage des classes", Texte},
    {"FRMT_CARTE", Documents, u"Format des cartes d'étudiant", Texte},
    {"MOD_CONSEI", Documents, u"Modèle du conseil de classe", Texte},
    {"GA_IMPL1", Documents, u"Implantation du premier degré", Texte},
    {"GA_IMPL2", Documents, u"Implantation des degrés suivants", Texte},
    {"TYPE_SCAN", Documents, u"Type de scanner", Texte},
    {"SCAN_UPDIR", Documents, u"Dossier des documents scannés", Texte},
    {"SCAN_FTP_A", Documents, u"Scanner : adresse du serveur FTP", Texte},
    {"SCAN_FTP_U", Documents, u"Scanner : utilisateur FTP", Texte},
    {"SCAN_FTP_P", Documents, u"Scanner : mot de passe FTP", Secret},
    {"SCAN_FTP_T", Documents, u"Scanner : type de connexion FTP", Texte},
    {"RDP_DOC", Documents, u"Documents du bureau à distance", Texte},
    {"POURC_PRT", Documents, u"Pourcentage imprimé", Texte},
    {"NO_EXA_DEC", Documents, u"Examens de décembre", Texte},
    {"MODUL_TEND", Documents, u"Tendances des modules", Texte},
    {"MODUL_MAX", Documents, u"Nombre maximal de modules", Texte},
    {"GRPPER_ACT", Documents, u"Groupes de périodes actifs", Texte},
    {"COMMENTBUL", Documents, u"Commentaires prédéfinis", Case},
    {"COL_SORTIE", Documents, u"Colonne des sorties", Case},
    {"XEROX_PERS", Documents, u"Impression personnalisée", Case},
    {"IMP_TITUL", Documents, u"Imprimer le titulaire", Case},
    {"CER_IMPL", Documents, u"Certificats par implantation", Case},
    {"BUL_GROUPE", Documents, u"Bulletins par groupe", Case},
    {"USE_LOGO", Documents, u"Imprimer le logo de l'école", Case},
    {"EV_COMP_1E", Documents, u"Évaluation par compétences en 1re année", Case},
    {"SCAN_DIR", Documents, u"Scanner dans un dossier", Case},
    {"BUL_MODULE", Documents, u"Bulletins par modules", Case},
    {"BUL_PONDER", Documents, u"Pondération des bulletins", Case},
    {"POURC_OME", Documents, u"Pourcentages sans les options", Case},
    {"NO_AJOURNE", Documents, u"Pas d'ajournement", Case},
    {"NOCHK_GRIL", Documents, u"Ne pas vérifier les grilles", Case},
    {"ELEV_2SESS", Documents, u"Élèves en seconde session", Case},
    {"PRC_ZORNE", Documents, u"Pourcentage de la zone", Case},
    {"SCANALLPER", Documents, u"Scanner toutes les périodes", Case},
    {"PIAERASMUS", Documents, u"PIA Erasmus", Case},
    {"PIA_CONFIG", Documents, u"Configuration du PIA", Case},
    {"SIGNATURE", Documents, u"Imprimer la signature de la direction", Case},
    {"SIGNATURE2", Documents, u"Seconde signature", Case},
    {"SIGNATU_ON", Documents, u"Signature électronique", Case},
    {"NEW_SCAN", Documents, u"Nouveau module de scan", Case},
    {"MULTI_SCAN", Documents, u"Scans multiples", Case},
    {"SCAN_2026", Documents, u"Scan 2026", Case},
    {"SCAN_0000", Documents, u"Scan sans numéro", Case},
    {"TAB_CONSCL", Documents, u"Tableau du conseil de classe", Case},
    {"RESCLA_SEC", Documents, u"Résultats de classe au secondaire", Case},
    {"TC_NO_NOTE", Documents, u"Tronc commun sans notes", Case},
    {"TRONC_ABCD", Documents, u"Tronc commun : cotes A à D", Case},
    {"FOND_SPEC", Documents, u"Fondamental spécialisé", Case},

    // The program's optional features.
    {"MD_PREINSC", Options, u"Préinscriptions", Case},
    {"SYSTEM_MSG", Options, u"Messages du système", Case},
    {"ALLELV_PRF", Options, u"Tous les élèves pour les professeurs", Case},
    {"FORCE_PROF", Options, u"Forcer le professeur", Case},
    {"MOD_TOLVIR", Options, u"Travail journalier dans la première colonne", Case},
    {"BYPASS1", Options, u"Contournement 1", Case},
    {"TAB_IMPLAN", Options, u"Implantations des tablettes", Texte},
    {"CORRECTIF", Options, u"Niveau des correctifs", Texte},
    {"MATR_MODIF", Options, u"Matricule modifiable", Case},
    {"FULLINSCRI", Options, u"Inscription complète", Case},
    {"NEW_SEARCH", Options, u"Nouvelle recherche", Case},
    {"FIX_APOSTR", Options, u"Corriger les apostrophes", Case},
    {"DASPA_EXP", Options, u"DASPA expérimental", Case},
    {"COMTITU_EX", Options, u"Commentaire du titulaire aux examens", Case},
    {"MULTI_SIEL", Options, u"Plusieurs bases Siel", Case},
    {"MULTISIEL2", Options, u"Plusieurs bases Siel (2)", Case},
    {"MULTI_PROF", Options, u"Plusieurs professeurs par cours", Case},
    {"PRJ_VISA", Options, u"Projet : visa", Case},
    {"PRJ_EXDEF", Options, u"Projet : examens définitifs", Case},
    {"PRJ_AIDE", Options, u"Projet : aide", Case},
    {"PRJ_ACTIVI", Options, u"Projet : activités", Case},
    {"PRJ_DOCUSE", Options, u"Projet : documents utilisateur", Case},
    {"PRJ_CONNEC", Options, u"Projet : connexions", Case},
    {"PRJ_FONDAM", Options, u"Projet : fondamental", Case},
    {"PRJ_INSCRI", Options, u"Projet : inscriptions", Case},
    {"PRJ_GARDER", Options, u"Projet : garderies", Case},
    {"PRJ_BULPVE", Options, u"Projet : parcours en entreprise synchronisé", Case},
    {"PRJ_PERSO", Options, u"Projet : personnel", Case},
    {"PRJ_CARNET", Options, u"Projet : carnet", Case},
    {"PRJ_SIGNAL", Options, u"Projet : signalements", Case},
    {"PRJ_BUL_FO", Options, u"Projet : bulletins du fondamental", Case},
    {"PRJ_DOCBIS", Options, u"Projet : documents (2)", Case},
    {"PRJ_SPES", Options, u"Projet : spécialisé", Case},
    {"PRJ_CAR_FO", Options, u"Projet : carnet du fondamental", Case},
    {"PRJ_ATTRIB", Options, u"Projet : attributions", Case},
    {"PRJ_TRONC", Options, u"Projet : tronc commun", Case},
};


// The position in this array is what PARAM stores: "ING" is saved as "2". Banques5 offers the
// first five names and Banques7 all seven, so a new bank can only go at the end, with the counts
// in CreeControle raised to match; reordering would change the meaning of values already saved.
const char *const kBanques[] = {"Belfius Pro", "Record Bank", "ING", "Belfius Classic", "BNP Paribas Fortis",
                                "Nagelmackers", "BNP Paribas Fortis Pro"};

// Here the stored value is the text itself, not a position as for the banks. Rewording an entry
// means that a school which saved the old wording no longer finds its value in the list.
const QStringList &SourcesInformation()
{
    static const QStringList sources{QStringLiteral("Siel (ordinaire)"), QStringLiteral("Siel (spécialisé)"),
                                     QStringLiteral("ProEco"), QStringLiteral("SIGES"), QStringLiteral("QUIO")};
    return sources;
}

// A school year is named by the calendar year it begins in: 2024 gives "2024-2025". Only this
// label shows both years; the combo box keeps the plain number 2024 as its data.
QString LibelleAnnee(int annee)
{
    return QStringLiteral("%1-%2").arg(annee).arg(annee + 1);
}

// Picks the one page on which CreePage adds the list of sites and its three buttons.
bool EstPageIdentite(TPageParam page)
{
    return page == TPageParam::Ecole;
}
} // namespace frmparam

using frmparam::EstPageIdentite;
using frmparam::kBanques;
using frmparam::kCatalogueParametres;
using frmparam::LibelleAnnee;
using frmparam::SourcesInformation;

// The reference stays valid for the whole run and the entries never change, which is why each Lien
// can keep a bare pointer to its entry. The vector is filled during static initialisation, so a
// static initialiser in another file must not count on it.
const std::vector<TParamCatalogue> &CatalogueParametres()
{
    return kCatalogueParametres;
}

// Each value of the constructor's page list has its case here; a page added to one must be added
// to the other, or its tab gets an empty title.
QString TitrePageParam(TPageParam page)
{
    switch (page) {
    case TPageParam::Ecole:
        return QStringLiteral("Ecole");
    case TPageParam::Absences:
        return QStringLiteral("Absences et lettres");
    case TPageParam::Sms:
        return QStringLiteral("SMS");
    case TPageParam::Courriel:
        return QStringLiteral("Courrier électronique");
    case TPageParam::Repas:
        return QStringLiteral("Repas");
    case TPageParam::Frais:
        return QStringLiteral("Frais scolaires");
    case TPageParam::Plateforme:
        return QStringLiteral("Plate-forme");
    case TPageParam::Documents:
        return QStringLiteral("Documents");
    case TPageParam::Options:
        return QStringLiteral("Options");
    }
    return QString();
}

// The single set of hooks, made on the first call, so other files may register from their own
// static initialisers whatever the order. The window reads Pages and the two test hooks while it
// is being built: what is registered later shows only in the next window opened.
TParamHooks &ParamHooks()
{
    static TParamHooks hooks;
    return hooks;
}

// Runs one write and turns its outcome into a yes or no. The callback can fail in two ways: return
// false, with or without a reason in `message`, or throw an Exception, whose text replaces the
// message. A failure without a message is silent, so the caller must have told the user already; a
// message left by a write that succeeded is not shown.
bool EcritPageParam(const std::function<bool(QString &message)> &ecriture)
{
    QString message;
    bool fait = false;
    try {
        fait = ecriture(message);
    } catch (const Exception &e) {
        message = e.Message();
    }
    if (!fait && !message.isEmpty())
        ShowWarning(message);
    return fait;
}

// Registers a page that works on the displayed school year. The year is looked up when a settings
// window is built, not now, so each opening gets the year displayed at that moment. `cree` must
// accept a null year: there is none without a main window or before one is loaded. It is copied
// into the stored lambda, since the caller's object may be gone by then.
void AjoutePageParamAnnee(const QString &titre, const std::function<QWidget *(TFrmParam &, TEcole *)> &cree)
{
    ParamHooks().Pages.push_back({titre, [cree](TFrmParam &fenetre) {
                                      TFrmMain *main = TFrmMain::Instance();
                                      return cree(fenetre, main ? main->Ecole() : nullptr);
                                  }});
}

// Adds a row that carries its record's id, hidden in column 0 where IdLigneParam reads it back.
// The id is set before the row is made current, so a handler of the selection change already finds
// it. Passing the id selected before a refill as `selection` restores the user's place. The list
// owns the row.
QTreeWidgetItem *AjouteLigneParam(QTreeWidget *liste, const QStringList &textes, int id, int selection)
{
    auto *ligne = new QTreeWidgetItem(liste, textes);
    ligne->setData(0, Qt::UserRole, id);
    if (id == selection)
        liste->setCurrentItem(ligne);
    return ligne;
}

// Gives 0 when no row is current, so 0 cannot serve as the id of a real record in these lists.
int IdLigneParam(const QTreeWidget *liste)
{
    const QTreeWidgetItem *ligne = liste->currentItem();
    return ligne ? ligne->data(0, Qt::UserRole).toInt() : 0;
}

// The id is taken before the question is asked, and nothing is asked when no row is selected.
// False covers three cases: no selection, a declined question and a failed deletion, the last
// already told by EcritPageParam. Nothing here takes the row out of the list; on true the caller
// brings its display up to date.
bool SupprimeLigneParam(const QTreeWidget *liste,
                        const std::function<bool(int id, QString &message)> &suppression)
{
    const int id = IdLigneParam(liste);
    if (id == 0 || !ConfirmDeletion())
        return false;
    return EcritPageParam([&](QString &message) { return suppression(id, message); });
}

// The order of the steps counts: the pages create the controls and fill m_liens, then the named
// fields are looked up there, and Charge comes last because it writes into every linked control.
// The pointers set to null here belong to controls that only some pages create; CreePage and
// CreeImagesEcole assign them.
TFrmParam::TFrmParam(QWidget *parent)
    : QDialog(parent), pgcParametres(new QTabWidget(this)), btnEnregistrer(new QPushButton(this)),
      btnAnnuler(new QPushButton(this)), btnCourrielTest(nullptr), btnTestSms(nullptr), btnTestMail(nullptr),
      lvImplantations(nullptr), btnAjouterImplantation(nullptr), btnModifierImplantation(nullptr),
      btnSupprimerImplantation(nullptr), imgLogo(nullptr), btnChoisirLogo(nullptr), btnSupprimerLogo(nullptr),
      imgSignature(nullptr), btnChoisirSignature(nullptr), btnSupprimerSignature(nullptr)
{
    setObjectName(QStringLiteral("FrmParam"));
    setWindowTitle(kTitreParametres);
    pgcParametres->setObjectName(QStringLiteral("pgcParametres"));
    // The tabs appear in this order. Every page used in the catalogue must be listed: Changements
    // looks up the control of each entry, and an entry whose page was never built would have no
    // control to read.
    for (TPageParam page : {TPageParam::Ecole, TPageParam::Absences, TPageParam::Sms, TPageParam::Courriel,
                            TPageParam::Repas, TPageParam::Frais, TPageParam::Plateforme, TPageParam::Documents,
                            TPageParam::Options})
        pgcParametres->addTab(CreePage(page), TitrePageParam(page));
    // These factories receive the window half built. The catalogue's controls exist and ControleDe
    // finds them, but PARAM has not been read yet, so ValeurLue still answers with an empty string
    // and the named fields set below are not assigned.
    for (const TParamPage &page : ParamHooks().Pages)
        if (page.Cree)
            pgcParametres->addTab(page.Cree(*this), page.Titre);

    // The named fields are the very controls the pages made, not copies, so reading edSMTP or the
    // SMTP_SRV link gives the same text. The cast is unchecked: each code asked for here must be a
    // Texte or Secret entry in the catalogue, since those are the kinds made as a QLineEdit.
    auto ligne = [this](const char *code) { return static_cast<QLineEdit *>(ControleDe(QLatin1String(code))); };
    edSmsPassword = ligne("SMS_PASCLI");
    edSmsAcroEcole = ligne("SMS_ACRECO");
    edSmsCodeUtilisateur = ligne("SMS_LOGCLI");
    edSmsCptClient = ligne("SMS_CPTCLI");
    edSMTP = ligne("SMTP_SRV");
    edSmtpPort = ligne("SMTP_PORT");
    // SMTP_TLS is a Case entry, hence a tick box: the lambda above would cast it to the wrong
    // class.
    chkSmtpTls = static_cast<QCheckBox *>(ControleDe(QStringLiteral("SMTP_TLS")));
    edSmtpUser = ligne("SMTP_USER");
    edSmtpPassword = ligne("SMTP_PASS");
    edLibelleExpediteur = ligne("EMAIL_SNDR");
    edEmailReponse = ligne("EMAIL_RSPN");
    edEmailEcole = ligne("EMAIL_ABS");

    btnEnregistrer->setObjectName(QStringLiteral("btnEnregistrer"));
    btnEnregistrer->setText(QStringLiteral("Enregistrer"));
    btnEnregistrer->setDefault(true);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    btnAnnuler->setText(QStringLiteral("Annuler"));
    // A refused save leaves the window open with everything typed still in place. It closes when
    // the save went through, and also when there was nothing to save.
    connect(btnEnregistrer, &QPushButton::clicked, this, [this] {
        if (Enregistre())
            accept();
    });
    // Cancelling drops only the edits of the catalogue's controls. A site confirmed in its own
    // form, or an image chosen or removed, was already handed over for saving and is not taken
    // back.
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);

    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(btnEnregistrer);
    boutons->addWidget(btnAnnuler);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pgcParametres, 1);
    layout->addLayout(boutons);
    resize(860, 640);

    Charge();
}

// Defaulted here rather than in the class, because freeing m_implantations needs the complete
// TImplantations type, which this file includes.
TFrmParam::~TFrmParam() = default;

// Builds one tab by walking the whole catalogue and keeping the entries of `page`. From top to
// bottom come the fields without a group, the framed groups, the tick boxes, then the extras of
// certain pages: test buttons, sites or images. Controls are registered in m_liens by CreeControle
// along the way; this method only places them.
QWidget *TFrmParam::CreePage(TPageParam page)
{
    auto *defile = new QScrollArea;
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto *contenu = new QWidget;
    auto *colonne = new QVBoxLayout(contenu);
    auto *formulaire = new QFormLayout;
    formulaire->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    colonne->addLayout(formulaire);
    // Null until an entry names a group: the fields before that go into the bare form made above.
    // An entry without a group does not close the current frame, it joins it.
    const char16_t *groupe = nullptr;
    // Collects the tick boxes apart from the forms and is added to the column only after the loop,
    // so they come below every field wherever they stand in the catalogue. The count gives the
    // cell: box 0 goes to row 0, column 0, box 1 to row 0, column 1, and box 2 to row 1, column 0.
    auto *cases = new QGridLayout;
    int nbCases = 0;
    for (const TParamCatalogue &entree : kCatalogueParametres) {
        if (entree.Page != page)
            continue;
        // Compares the characters, not the pointers: two equal literals in the catalogue need not
        // share an address, and comparing addresses could open a frame for each field.
        if (entree.Groupe && (!groupe || std::u16string_view(entree.Groupe) != std::u16string_view(groupe))) {
            groupe = entree.Groupe;
            auto *cadre = new QGroupBox(QString::fromUtf16(groupe), contenu);
            // From here `formulaire` is the new frame's form, so the entries that follow land in
            // it until another title comes.
            formulaire = new QFormLayout(cadre);
            formulaire->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
            colonne->addWidget(cadre);
        }
        QWidget *controle = CreeControle(entree, contenu);
        if (entree.Controle == TControleParam::Case) {
            // Two columns of tick boxes below the fields.
            cases->addWidget(controle, nbCases / 2, nbCases % 2);
            ++nbCases;
            // A tick box carries its own caption, set in CreeControle, so it gets neither a label
            // nor a form row.
            continue;
        }
        auto *libelle = new QLabel(QString::fromUtf16(entree.Libelle), contenu);
        libelle->setObjectName(QStringLiteral("lbl") + QLatin1String(entree.Code));
        libelle->setWordWrap(libelle->text().size() > 40);
        libelle->setBuddy(controle);
        if (entree.Controle == TControleParam::Secret) {
            // The field and its erase button on one row.
            auto *rangee = new QWidget(contenu);
            auto *h = new QHBoxLayout(rangee);
            h->setContentsMargins(0, 0, 0, 0);
            controle->setParent(rangee);
            h->addWidget(controle, 1);
            auto *effacer = new QToolButton(rangee);
            effacer->setObjectName(QStringLiteral("btnEffacer") + QLatin1String(entree.Code));
            effacer->setText(QStringLiteral("Effacer"));
            effacer->setToolTip(QStringLiteral("Effacer la valeur enregistrée"));
            // The click handler keeps the code and looks the link up again at each click. A
            // reference or pointer to the Lien held from here could go stale, as later pages still
            // insert into m_liens.
            const QString code = QLatin1String(entree.Code);
            connect(effacer, &QToolButton::clicked, this, [this, code] {
                Lien &lien = m_liens[code];
                auto *ed = static_cast<QLineEdit *>(lien.controle);
                // An empty secret field normally means "leave it alone". This flag makes
                // Changements read the emptiness as an erasure, and nothing is written before
                // Enregistre. If the user types after pressing the button, the typed text is what
                // gets saved. AfficheValeur resets the flag.
                lien.efface = true;
                ed->clear();
                ed->setPlaceholderText(QStringLiteral("La valeur enregistrée sera effacée"));
            });
            h->addWidget(effacer);
            formulaire->addRow(libelle, rangee);
        } else {
            formulaire->addRow(libelle, controle);
        }
    }
    colonne->addLayout(cases);

    if (page == TPageParam::Sms || page == TPageParam::Courriel) {
        auto *tests = new QHBoxLayout;
        tests->addStretch(1);
        if (page == TPageParam::Courriel) {
            btnCourrielTest = new QPushButton(QStringLiteral("Envoyer un courriel de test"), contenu);
            btnCourrielTest->setObjectName(QStringLiteral("btnCourrielTest"));
            btnCourrielTest->setToolTip(QStringLiteral("Avec les paramètres enregistrés"));
            connect(btnCourrielTest, &QPushButton::clicked, this, &TFrmParam::EnvoieCourrielTest);
            tests->addWidget(btnCourrielTest);
            btnTestMail = new QPushButton(QStringLiteral("Tester les paramètres saisis"), contenu);
            btnTestMail->setObjectName(QStringLiteral("btnTestMail"));
            // Without a hook the button is created but hidden. The hook is tested again in the
            // click handler because calling an empty std::function throws.
            btnTestMail->setVisible(static_cast<bool>(ParamHooks().TestMail));
            connect(btnTestMail, &QPushButton::clicked, this, [this] {
                if (ParamHooks().TestMail)
                    ParamHooks().TestMail(*this);
            });
            tests->addWidget(btnTestMail);
        } else {
            btnTestSms = new QPushButton(QStringLiteral("Envoyer un SMS de test"), contenu);
            btnTestSms->setObjectName(QStringLiteral("btnTestSms"));
            btnTestSms->setVisible(static_cast<bool>(ParamHooks().TestSms));
            connect(btnTestSms, &QPushButton::clicked, this, [this] {
                if (ParamHooks().TestSms)
                    ParamHooks().TestSms(*this);
            });
            tests->addWidget(btnTestSms);
        }
        colonne->addLayout(tests);
    }

    // The sites are a collection of their own, not PARAM rows, so they have no entry in the
    // catalogue and take no part in Changements.
    if (EstPageIdentite(page)) {
        auto *groupe = new QGroupBox(QStringLiteral("Implantations"), contenu);
        auto *g = new QVBoxLayout(groupe);
        lvImplantations = new QTreeWidget(groupe);
        lvImplantations->setObjectName(QStringLiteral("lvImplantations"));
        lvImplantations->setHeaderLabels(
            {QStringLiteral("Code"), QStringLiteral("Libellé court"), QStringLiteral("Libellé long")});
        lvImplantations->setRootIsDecorated(false);
        lvImplantations->setMinimumHeight(110);
        g->addWidget(lvImplantations);
        auto *h = new QHBoxLayout;
        btnAjouterImplantation = new QPushButton(QStringLiteral("Ajouter"), groupe);
        btnAjouterImplantation->setObjectName(QStringLiteral("btnAjouterImplantation"));
        btnModifierImplantation = new QPushButton(QStringLiteral("Modifier"), groupe);
        btnModifierImplantation->setObjectName(QStringLiteral("btnModifierImplantation"));
        btnSupprimerImplantation = new QPushButton(QStringLiteral("Supprimer"), groupe);
        btnSupprimerImplantation->setObjectName(QStringLiteral("btnSupprimerImplantation"));
        h->addWidget(btnAjouterImplantation);
        h->addWidget(btnModifierImplantation);
        h->addWidget(btnSupprimerImplantation);
        h->addStretch(1);
        g->addLayout(h);
        connect(btnAjouterImplantation, &QPushButton::clicked, this, &TFrmParam::AjouteImplantation);
        connect(btnModifierImplantation, &QPushButton::clicked, this, &TFrmParam::ModifieImplantation);
        connect(btnSupprimerImplantation, &QPushButton::clicked, this, &TFrmParam::SupprimeImplantation);
        // The signal's item and column are not used: a double click has already made its row the
        // current one, and ModifieImplantation works on the current row.
        connect(lvImplantations, &QTreeWidget::itemDoubleClicked, this, &TFrmParam::ModifieImplantation);
        // Sites are the school's data: they need the module's right too.
        const bool peut = PeutEcrire(TDroitEcriture{.Module = ModuleDroit::Etablissement});
        for (QPushButton *b : {btnAjouterImplantation, btnModifierImplantation, btnSupprimerImplantation})
            b->setEnabled(peut);
        colonne->addWidget(groupe);
    }
    // The logo and the signature are kept outside the catalogue too, and have their own box on
    // this page.
    if (page == TPageParam::Documents)
        colonne->addWidget(CreeImagesEcole(contenu));
    colonne->addStretch(1);
    // Done once the layout is in place, as QScrollArea expects. The area takes ownership of the
    // content, and addTab in turn takes the area, which is why it was created without a parent.
    defile->setWidget(contenu);
    return defile;
}

// Makes the control for one entry and registers it under its code, which puts it within reach of
// Charge, Changements and ControleDe. The control is still blank. A new kind of control needs a
// case in three places: here, in AfficheValeur and in ValeurAffichee, whose casts rely on the
// class chosen here.
QWidget *TFrmParam::CreeControle(const TParamCatalogue &entree, QWidget *parent)
{
    const QString code = QLatin1String(entree.Code);
    QWidget *controle = nullptr;
    switch (entree.Controle) {
    case TControleParam::Texte:
    case TControleParam::Secret: {
        auto *ed = new QLineEdit(parent);
        // Every setting is one PARAM row; a secret is stored enciphered,
        // longer than typed, and its clear text is held to what still fits.
        if (entree.Controle == TControleParam::Secret) {
            ed->setEchoMode(QLineEdit::Password);
            LieAColonne(ed, QStringLiteral("PARAM"), QStringLiteral("VALEUR"), kParamEditionLongueurSecret);
        } else {
            LieAColonne(ed, QStringLiteral("PARAM"), QStringLiteral("VALEUR"));
        }
        controle = ed;
        break;
    }
    case TControleParam::Case:
        controle = new QCheckBox(QString::fromUtf16(entree.Libelle), parent);
        break;
    // The year's list stays empty at this point: its range depends on the stored year and on
    // today's date, so AfficheValeur fills it at each load. The other four kinds have fixed lists,
    // filled once here.
    case TControleParam::Annee:
    case TControleParam::Gsm:
    case TControleParam::Banques7:
    case TControleParam::Banques5:
    case TControleParam::Source: {
        auto *cmb = new QComboBox(parent);
        // The item's data is its position as text, because PARAM values are compared as text: the
        // second connection type is found by "1".
        if (entree.Controle == TControleParam::Gsm)
            for (int i = 0; i < TypesConnexionGsm.size(); ++i)
                cmb->addItem(TypesConnexionGsm[i], QString::number(i));
        // How many names of kBanques to offer. Zero for the other kinds makes the loop below add
        // nothing.
        const int banques = entree.Controle == TControleParam::Banques7   ? 7
                            : entree.Controle == TControleParam::Banques5 ? 5
                                                                          : 0;
        for (int i = 0; i < banques; ++i)
            cmb->addItem(QString::fromUtf8(kBanques[i]), QString::number(i));
        // Shown text and data are the same for a source, since PARAM holds the wording itself.
        if (entree.Controle == TControleParam::Source)
            for (const QString &s : SourcesInformation())
                cmb->addItem(s, s);
        controle = cmb;
        break;
    }
    }
    controle->setObjectName(QStringLiteral("ctl") + code);
    // The index is shifted by one so that the first code gets 1: a widget without this property
    // reads as 0 and would otherwise look like it.
    controle->setProperty("tag", ParamCodeIndex(code) + 1);
    // The link keeps the address of the entry, so `entree` must be an element of the catalogue and
    // not a temporary copy. The baseline is empty and the erase flag off until Charge sets them.
    m_liens.insert(code, Lien{&entree, controle, QString(), false});
    return controle;
}

// Reads all of PARAM into m_lus and shows it again, so anything typed but not saved is lost. It
// runs at the end of the constructor and after a successful save. VALEUR and ACTIF are both kept,
// because some flags live in the second column. A code without a row simply reads as empty values.
void TFrmParam::Charge()
{
    m_lus.clear();
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT CODE_PARAM, VALEUR, ACTIF FROM PARAM"));
    q.Open();
    while (!q.Eof()) {
        m_lus.insert(q.Fields(0).AsString(), Lu{q.Fields(1).AsString(), q.Fields(2).AsString(), true});
        q.Next();
    }
    q.Close();
    for (Lien &lien : m_liens) {
        AfficheValeur(lien);
        // The baseline is read back from the control rather than taken from PARAM, so a value that
        // the control merely presents differently does not count as an edit. A bank stored as " 2"
        // selects "ING" and reads back as "2"; with " 2" as the baseline, the first save would
        // write a change nobody made.
        lien.initial = ValeurAffichee(lien);
    }
    RemplitImplantations();
}

// Puts the stored value of one setting into its control and cancels a pending erasure. A code that
// has no PARAM row gives empty values: a blank field, or no choice in a list.
void TFrmParam::AfficheValeur(Lien &lien)
{
    const QString code = QLatin1String(lien.entree->Code);
    const Lu lu = m_lus.value(code);
    lien.efface = false;
    switch (lien.entree->Controle) {
    case TControleParam::Texte:
        static_cast<QLineEdit *>(lien.controle)->setText(lu.valeur);
        break;
    case TControleParam::Secret: {
        // Never the clear value: only whether one is stored.
        auto *ed = static_cast<QLineEdit *>(lien.controle);
        ed->clear();
        ed->setPlaceholderText(lu.valeur.isEmpty()
                                   ? QStringLiteral("Aucune valeur enregistrée")
                                   : QStringLiteral("Valeur enregistrée (tapez-en une autre pour la remplacer)"));
        break;
    }
    case TControleParam::Case:
        // Both columns are passed because it depends on the code which of them holds the flag.
        static_cast<QCheckBox *>(lien.controle)->setChecked(ParamFlagChecked(code, lu.valeur, lu.actif));
        break;
    case TControleParam::Annee: {
        auto *cmb = static_cast<QComboBox *>(lien.controle);
        cmb->clear();
        // The current school year is the one whose September has begun.
        const int courante = SchoolYearOf(Clock::Now());
        // Separates a stored 0 from text that is not a number, since toInt gives 0 for both.
        bool lisible = false;
        const int stockee = lu.valeur.trimmed().toInt(&lisible);
        // The list starts four years before the earlier of the stored and the current year, and
        // ends one year after the current one, or at the stored year if that is later. In school
        // year 2025 with 2023 stored it runs from 2019 to 2026; with 2030 stored, from 2021 to
        // 2030. A value that is unreadable or not above 1900 has no say in the start, so that a 0
        // does not produce two thousand entries.
        const int premiere = (lisible && stockee > 1900 ? std::min(stockee, courante) : courante) - 4;
        const int derniere = std::max(courante + 1, lisible ? stockee : 0);
        for (int annee = premiere; annee <= derniere; ++annee)
            cmb->addItem(LibelleAnnee(annee), annee);
        // An unreadable or unlisted year selects nothing, and ValeurAffichee then answers with the
        // stored text, so opening and saving the window leaves it alone.
        cmb->setCurrentIndex(lisible ? cmb->findData(stockee) : -1);
        break;
    }
    case TControleParam::Gsm:
    case TControleParam::Banques7:
    case TControleParam::Banques5:
    case TControleParam::Source: {
        auto *cmb = static_cast<QComboBox *>(lien.controle);
        // The numbered lists are searched without surrounding spaces, since their data is "0", "1"
        // and so on. A source is compared exactly as stored, spaces and case included.
        const QString cle = lien.entree->Controle == TControleParam::Source ? lu.valeur : lu.valeur.trimmed();
        // An unknown stored value stays as it is until the user picks one.
        cmb->setCurrentIndex(cmb->findData(cle));
        break;
    }
    }
}

// The inverse of AfficheValeur: what the control now says, written as PARAM would store it. For a
// secret that is only what was typed since the last load, so an empty answer does not mean that no
// secret is stored; SecretIntact tells the two apart.
QString TFrmParam::ValeurAffichee(const Lien &lien) const
{
    const QString code = QLatin1String(lien.entree->Code);
    switch (lien.entree->Controle) {
    case TControleParam::Texte:
    case TControleParam::Secret:
        return static_cast<QLineEdit *>(lien.controle)->text();
    case TControleParam::Case:
        return ParamFlagText(code, static_cast<QCheckBox *>(lien.controle)->isChecked());
    case TControleParam::Annee:
    case TControleParam::Gsm:
    case TControleParam::Banques7:
    case TControleParam::Banques5:
    case TControleParam::Source: {
        auto *cmb = static_cast<QComboBox *>(lien.controle);
        // With nothing selected, the stored value is the answer, so a value the list does not know
        // is equal to its own baseline and is not overwritten by an empty one.
        return cmb->currentIndex() < 0 ? m_lus.value(code).valeur : cmb->currentData().toString();
    }
    }
    return QString();
}

// Null when the code is not in the catalogue. The caller casts the result, and must know the kind
// of control the catalogue gives that code.
QWidget *TFrmParam::ControleDe(const QString &code) const
{
    const auto it = m_liens.constFind(code);
    return it == m_liens.constEnd() ? nullptr : it->controle;
}

// The value as it stands on the screen, saved or not; an unknown code gives an empty string.
QString TFrmParam::ValeurSaisie(const QString &code) const
{
    const auto it = m_liens.constFind(code);
    return it == m_liens.constEnd() ? QString() : ValeurAffichee(*it);
}

// True while the user has neither typed in the secret's field nor pressed its erase button, so
// that whoever tests the entered settings knows the stored secret still applies. It does not check
// the kind of the entry: for an ordinary field it would only say that the field is empty.
bool TFrmParam::SecretIntact(const QString &code) const
{
    const auto it = m_liens.constFind(code);
    return it != m_liens.constEnd() && !it->efface && ValeurAffichee(*it).isEmpty();
}

// The VALEUR text as of the last load, untouched by what is typed since. For a secret it is the
// text as stored, and for a flag kept in ACTIF it is not the flag.
QString TFrmParam::ValeurLue(const QString &code) const
{
    return m_lus.value(code).valeur;
}

// Lists the edits without changing anything, so it can be called at any time after Charge. Each
// change carries the code, the text read from PARAM, the new text and the label to use in
// messages.
QList<TParamChange> TFrmParam::Changements() const
{
    QList<TParamChange> changes;
    // In the catalogue's order: the first bad value named is the first on the pages.
    for (const TParamCatalogue &entree : kCatalogueParametres) {
        const QString code = QLatin1String(entree.Code);
        // value() would return a blank link for a code without a control, which ValeurAffichee
        // cannot read; the constructor prevents that by building every page of the catalogue.
        const Lien lien = m_liens.value(code);
        const Lu lu = m_lus.value(code);
        const QString maintenant = ValeurAffichee(lien);
        const QString libelle = QString::fromUtf16(entree.Libelle);
        if (entree.Controle == TControleParam::Secret) {
            // A secret has three states: text in the field is a new value, an empty field with the
            // erase flag is an erasure, and an empty field without it means no change. Typing the
            // same secret again counts as a change, since the stored one is not compared.
            if (!maintenant.isEmpty() || lien.efface)
                changes.append({code, lu.valeur, maintenant, libelle});
            continue;
        }
        // Compared with the baseline and not with the last keystroke: a field edited and then put
        // back as it was is not sent.
        if (maintenant == lien.initial)
            continue;
        // The old value is the raw text from the database, not the baseline, and comes from the
        // column in which this code keeps its flag.
        const QString affiche = ParamFlagInActif(code) ? lu.actif : lu.valeur;
        changes.append({code, affiche, maintenant, libelle});
    }
    return changes;
}

// False means that nothing should close: the save threw and its message was shown. True covers a
// complete save, a save in which some codes had no row, and the case with nothing to save.
bool TFrmParam::Enregistre()
{
    const QList<TParamChange> changes = Changements();
    if (changes.isEmpty())
        return true;
    // Taken before the save, because the main window is updated only if the name or the year in
    // GlobalParams is different afterwards.
    const QString nomAvant = GlobalParams.NOM_ECOLE;
    const int anneeAvant = GlobalParams.ANNEE;
    TParamSaveResult result;
    try {
        result = SaveParamChanges(changes);
    } catch (const Exception &e) {
        // Charge is not called on this path, so the user's edits remain in the fields and can be
        // corrected and saved again.
        ShowWarning(e.Message());
        return false;
    }
    // These codes are reported, not treated as a failure: the method goes on and returns true.
    // Going through `changes` rather than the result keeps the messages in the order of the pages
    // and gives access to the labels.
    if (!result.Missing.isEmpty()) {
        QStringList lignes;
        for (const TParamChange &c : changes)
            if (result.Missing.contains(c.Code))
                lignes << QStringLiteral("Le paramètre « %1 » (%2) n'existe pas dans la base de données : il n'a "
                                         "pas été créé.")
                              .arg(c.Caption, c.Code);
        ShowWarning(lignes.join(u'\n'));
    }
    // Makes the stored values the new baseline. Without it a second call would send the same
    // changes again, and a typed secret would stay in its field.
    Charge();
    // There may be no main window to update.
    if (TFrmMain *main = TFrmMain::Instance()) {
        if (GlobalParams.NOM_ECOLE != nomAvant)
            main->AfficheNomEcole();
        // Rebuilding the year and its trees is heavy and sends 6039 to the windows, so it happens
        // only when the year really changed and a year is on display.
        if (GlobalParams.ANNEE != anneeAvant && main->Ecole())
            main->ChangeAnnee(GlobalParams.ANNEE);
        // A command a setting shows (the source of the pupils' records and
        // the enrolment) shows now, not at the next start.
        if (!result.Written.isEmpty())
            main->RafraichitCommandes();
    }
    return true;
}

// Rebuilds the list from the collection, and loads the collection first if there is none, which is
// the case at the first call and after SauveSites dropped it. Each row holds a bare pointer to a
// site of that collection, so this must follow every action that may have replaced it.
void TFrmParam::RemplitImplantations()
{
    if (!lvImplantations)
        return;
    // Emptied before loading: if the load fails, the list stays blank rather than keeping rows
    // that point to freed sites. m_implantations is then still null, and the three site actions do
    // nothing.
    lvImplantations->clear();
    try {
        if (!m_implantations)
            m_implantations = std::make_unique<TImplantations>();
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    for (int i = 0; i < m_implantations->Count(); ++i) {
        TImplantation *site = m_implantations->GetItem(i);
        // A deleted site is only marked, so it is still in the collection and must be passed over
        // here.
        if (site->OBSOLETE)
            continue;
        auto *item = new QTreeWidgetItem(lvImplantations,
                                         {site->CODE_IMPLANTATION, site->LIBELLE_COURT, site->LIBELLE_LONG});
        // Stored as void * because QVariant carries that type without registering TImplantation;
        // SiteDe casts it back to the same type.
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(site)));
    }
}

namespace frmparam {
// Null when there is no list or no current row. The site still belongs to the collection: the
// caller must not free it, nor use it after SauveSites has failed.
TImplantation *SiteDe(QTreeWidget *liste)
{
    QTreeWidgetItem *item = liste ? liste->currentItem() : nullptr;
    return item ? static_cast<TImplantation *>(item->data(0, Qt::UserRole).value<void *>()) : nullptr;
}

// Saves the collection; a refusal (rights, another workstation) is told and
// the sites are read again, so that the list shows what is stored.
bool SauveSites(std::unique_ptr<TImplantations> &sites)
{
    try {
        if (sites->Save())
            return true;
    } catch (const Exception &e) {
        ShowWarning(e.Message());
    }
    // `sites` is the window's own m_implantations, so this frees every site in it, and the
    // pointers in the rows and in the callers go with them. The edits that were refused disappear
    // as well, and RemplitImplantations loads the collection anew.
    sites.reset();
    return false;
}
} // namespace frmparam

using frmparam::SauveSites;
using frmparam::SiteDe;

// Opens an empty form and creates the site only when OK is pressed. A refused code leaves the form
// open for another try; cancelling leaves the collection as it was.
void TFrmParam::AjouteImplantation()
{
    if (!m_implantations)
        return;
    TFrmImplantation fiche(this);
    fiche.setWindowTitle(QStringLiteral("Nouvelle implantation"));
    // TFrmImplantation does not connect its OK button, so the form closes only where this handler
    // calls accept. Capturing the form by reference works because ShowModal does not return before
    // the form is closed.
    connect(fiche.btnOk, &QPushButton::clicked, &fiche, [this, &fiche] {
        // Held here until the collection has accepted it, so that both early returns free it.
        auto site = std::make_unique<TImplantation>();
        fiche.Ecrit(*site);
        if (site->CODE_IMPLANTATION.isEmpty()) {
            ShowWarning(QStringLiteral("Le code de l'implantation est obligatoire."));
            return;
        }
        try {
            m_implantations->Add(site.get());
        } catch (const EImplantationExist &e) {
            ShowWarning(e.Message());
            return;
        }
        // Must come after Add and before the save. Releasing earlier would leak a refused site;
        // releasing later would let it be freed twice, as SauveSites may free the whole
        // collection, this site included.
        site.release();
        SauveSites(m_implantations);
        // The form closes even when the save was refused: the edits went with the dropped
        // collection, so there is nothing left here to retry on.
        fiche.accept();
    });
    ShowModal(fiche);
    // Runs after a cancel too, where it only redraws the same rows.
    RemplitImplantations();
}

// Edits the selected site in place: the form writes into the object that the collection holds, and
// each refusal must therefore put the old values back before returning.
void TFrmParam::ModifieImplantation()
{
    TImplantation *site = SiteDe(lvImplantations);
    if (!site || !m_implantations)
        return;
    TFrmImplantation fiche(this);
    fiche.setWindowTitle(QStringLiteral("Implantation ") + site->CODE_IMPLANTATION);
    fiche.Lit(*site);
    // `site` stays valid for as long as the form is open: only SauveSites can free it, and the
    // form is accepted straight after that call.
    connect(fiche.btnOk, &QPushButton::clicked, &fiche, [this, &fiche, site] {
        // The site as it was, given back when the new code is refused.
        TFrmImplantation avant;
        // A second form, never shown, serves as the copy. It holds the same seven fields that
        // Ecrit overwrites, so nothing else of the site needs restoring.
        avant.Lit(*site);
        fiche.Ecrit(*site);
        if (site->CODE_IMPLANTATION.isEmpty()) {
            // Without this the blank code would stay in the collection after a cancel, and the
            // next save of any site would carry it along.
            avant.Ecrit(*site);
            ShowWarning(QStringLiteral("Le code de l'implantation est obligatoire."));
            return;
        }
        try {
            // The collection already holds this site; Add is called for its check, which throws
            // when the new code is one it refuses.
            m_implantations->Add(site);
        } catch (const EImplantationExist &e) {
            avant.Ecrit(*site);
            ShowWarning(e.Message());
            return;
        }
        SauveSites(m_implantations);
        fiche.accept();
    });
    ShowModal(fiche);
    RemplitImplantations();
}

// Nothing is removed from the collection: the site is marked obsolete, saved, and then left out of
// the list by RemplitImplantations. If the save is refused, the mark vanishes with the dropped
// collection and the site shows again.
void TFrmParam::SupprimeImplantation()
{
    TImplantation *site = SiteDe(lvImplantations);
    if (!site || !m_implantations)
        return;
    if (!AskConfirmation(QStringLiteral("Supprimer l'implantation « %1 » ?").arg(site->GetDisplayName())))
        return;
    m_implantations->MarquerObsolete(site);
    SauveSites(m_implantations);
    RemplitImplantations();
}

QWidget *TFrmParam::CreeImagesEcole(QWidget *parent)
{
    auto *groupe = new QGroupBox(QStringLiteral("Logo et signature"), parent);
    auto *grille = new QGridLayout(groupe);
    const bool peut = PeutEcrire(kDroitParametresEcole);
    // The last three fields are references to the window's own pointers, so assigning image.apercu
    // in the loop sets imgLogo or imgSignature. One loop can then build both rows, and a third
    // image would only need its entry here and in AfficheImagesEcole.
    const struct
    {
        int id;
        const char *nom;
        const char16_t *libelle;
        QLabel *&apercu;
        QPushButton *&choisir;
        QPushButton *&supprimer;
    } images[] = {
        {kImageEcoleLogo, "Logo", u"Logo de l'école", imgLogo, btnChoisirLogo, btnSupprimerLogo},
        {kImageEcoleSignature, "Signature", u"Signature de la direction", imgSignature, btnChoisirSignature,
         btnSupprimerSignature},
    };
    int ligne = 0;
    for (const auto &image : images) {
        const QString nom = QLatin1String(image.nom);
        grille->addWidget(new QLabel(QString::fromUtf16(image.libelle), groupe), ligne, 0, Qt::AlignTop);
        image.apercu = new QLabel(groupe);
        image.apercu->setObjectName(QStringLiteral("img") + nom);
        image.apercu->setFixedSize(180, 90);
        image.apercu->setAlignment(Qt::AlignCenter);
        image.apercu->setFrameShape(QFrame::StyledPanel);
        grille->addWidget(image.apercu, ligne, 1);
        auto *boutons = new QVBoxLayout;
        image.choisir = new QPushButton(QStringLiteral("Choisir…"), groupe);
        image.choisir->setObjectName(QStringLiteral("btnChoisir") + nom);
        image.supprimer = new QPushButton(QStringLiteral("Supprimer"), groupe);
        image.supprimer->setObjectName(QStringLiteral("btnSupprimer") + nom);
        // Only the choosing button is settled here. The state of the other also depends on whether
        // there is an image, so AfficheImagesEcole sets it after each change.
        image.choisir->setEnabled(peut);
        boutons->addWidget(image.choisir);
        boutons->addWidget(image.supprimer);
        boutons->addStretch(1);
        grille->addLayout(boutons, ligne, 2);
        // The handlers keep a copy of the id, because `images` is a local array that no longer
        // exists when a button is clicked.
        const int id = image.id;
        connect(image.choisir, &QPushButton::clicked, this, [this, id] { ChoisitImageEcole(id); });
        connect(image.supprimer, &QPushButton::clicked, this, [this, id] { RetireImageEcole(id); });
        ++ligne;
    }
    grille->setColumnStretch(3, 1);
    // Only after the loop, since it writes to both previews and both delete buttons.
    AfficheImagesEcole();
    return groupe;
}

// Shows the images that GlobalParams holds now, so it is called once when the box is built and
// again after each choice or removal, whether that succeeded or not.
void TFrmParam::AfficheImagesEcole()
{
    const bool peut = PeutEcrire(kDroitParametresEcole);
    const std::pair<QLabel *, QPushButton *> apercus[] = {{imgLogo, btnSupprimerLogo},
                                                          {imgSignature, btnSupprimerSignature}};
    // Same order as the array above, logo first: the index pairs each image with its preview and
    // its button.
    const QImage *images[] = {&GlobalParams.Logo, &GlobalParams.Signature};
    for (int i = 0; i < 2; ++i) {
        auto [apercu, supprimer] = apercus[i];
        const QImage &image = *images[i];
        if (image.isNull()) {
            apercu->setPixmap(QPixmap());
            apercu->setText(QStringLiteral("Aucune image"));
        } else {
            // The image is fitted into the 180 by 90 preview with its proportions kept: 400 by 400
            // becomes 90 by 90, and 720 by 180 becomes 180 by 45. A smaller image is enlarged.
            // Only the preview is scaled, not the image in GlobalParams.
            apercu->setPixmap(QPixmap::fromImage(
                image.scaled(apercu->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        }
        supprimer->setEnabled(peut && !image.isNull());
    }
}

void TFrmParam::ChoisitImageEcole(int id)
{
    QFileDialog dialog(this, id == kImageEcoleLogo ? QStringLiteral("Choisir le logo de l'école")
                                                   : QStringLiteral("Choisir la signature de la direction"));
    // Qt's own dialog, so that a test can answer it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Images PNG ou JPEG (*.png *.jpg *.jpeg)"),
                           QStringLiteral("Tous les fichiers (*)")});
    if (ShowModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fichier = dialog.selectedFiles().constFirst();
    // The result is not needed: EcritPageParam has already told the user of a failure that came
    // with a message, and the redraw below shows whatever image is in force.
    EcritPageParam([id, &fichier](QString &message) { return EnregistreImageEcole(id, fichier, message); });
    AfficheImagesEcole();
}

void TFrmParam::RetireImageEcole(int id)
{
    const QString question = id == kImageEcoleLogo
                                 ? QStringLiteral("Voulez-vous supprimer le logo de l'école ?")
                                 : QStringLiteral("Voulez-vous supprimer la signature de la direction ?");
    if (!AskConfirmation(question))
        return;
    // There is no reason to pass on here, so the callback always answers true; a removal counts as
    // failed only when it throws, and EcritPageParam then shows the text.
    EcritPageParam([id](QString &) {
        SupprimeImageEcole(id);
        return true;
    });
    AfficheImagesEcole();
}

// Sends with the settings already saved, not with those on the page: only the address is passed
// on. After changing the server, the user has to save before this button tries it. The other
// button of the page, served by the TestMail hook, is the one given the window and its entries.
void TFrmParam::EnvoieCourrielTest()
{
    QInputDialog saisie(this);
    saisie.setWindowTitle(QStringLiteral("Courriel de test"));
    saisie.setLabelText(QStringLiteral("Adresse à laquelle envoyer le courriel de test :"));
    saisie.setTextValue(GlobalParams.MAIL_ECOLE);
    if (ShowModal(saisie) != QDialog::Accepted)
        return;
    // Trimmed before the check, so a space picked up by pasting does not make a good address
    // invalid.
    const QString adresse = saisie.textValue().trimmed();
    if (!IsValidMailAddress(adresse)) {
        ShowWarning(QStringLiteral("« %1 » n'est pas une adresse e-mail valide.").arg(adresse));
        return;
    }
    if (SendTestMail(adresse))
        ShowInfo(QStringLiteral("Le courriel de test a été envoyé à ") + adresse + QStringLiteral("."));
}

// The form knows nothing of the collection: it only moves seven fields to and from a site. Cancel
// is connected here, while OK is left to the caller, who must check the code before closing. It
// also serves unseen, as the copy of a site in ModifieImplantation.
TFrmImplantation::TFrmImplantation(QWidget *parent)
    : QDialog(parent), edCode(new QLineEdit(this)), edLibelleCourt(new QLineEdit(this)),
      edLibelleLong(new QLineEdit(this)), edAdresse(new QLineEdit(this)), edCodePostal(new QLineEdit(this)),
      edLocalite(new QLineEdit(this)), edTelephone(new QLineEdit(this)),
      btnOk(new QPushButton(QStringLiteral("OK"), this)), btnAnnuler(new QPushButton(QStringLiteral("Annuler"), this))
{
    setObjectName(QStringLiteral("FrmImplantation"));
    // Ties each field to the IMPLANTATION column it is saved in. A field added to the form belongs
    // in this list, in the labels below, and in both Lit and Ecrit.
    for (auto [ed, colonne] : std::initializer_list<std::pair<QLineEdit *, const char *>>{
             {edCode, "CODE_IMPLANTATION"},
             {edLibelleCourt, "LIBELLE_COURT"},
             {edLibelleLong, "LIBELLE_LONG"},
             {edAdresse, "ADRESSE"},
             {edCodePostal, "CODE_POSTAL"},
             {edLocalite, "LOCALITE"},
             {edTelephone, "TELEPHONE"}})
        LieAColonne(ed, QStringLiteral("IMPLANTATION"), QLatin1String(colonne));
    auto *form = new QFormLayout;
    const std::pair<const char16_t *, QLineEdit *> champs[] = {
        {u"Code", edCode},          {u"Libellé court", edLibelleCourt}, {u"Libellé long", edLibelleLong},
        {u"Adresse", edAdresse},    {u"Code postal", edCodePostal},     {u"Localité", edLocalite},
        {u"Téléphone", edTelephone}};
    for (const auto &[libelle, ed] : champs)
        form->addRow(QString::fromUtf16(libelle), ed);
    btnOk->setDefault(true);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(btnOk);
    boutons->addWidget(btnAnnuler);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(boutons);
}

// Fills the form from a site; with Ecrit it must cover the same fields, since ModifieImplantation
// relies on the pair to put a site back as it was.
void TFrmImplantation::Lit(const TImplantation &site)
{
    edCode->setText(site.CODE_IMPLANTATION);
    edLibelleCourt->setText(site.LIBELLE_COURT);
    edLibelleLong->setText(site.LIBELLE_LONG);
    edAdresse->setText(site.ADRESSE);
    edCodePostal->setText(site.CODE_POSTAL);
    edLocalite->setText(site.LOCALITE);
    edTelephone->setText(site.TELEPHONE);
}

// Overwrites the seven fields at once and checks nothing. Trimming turns a code made only of
// spaces into an empty one, which both callers refuse. They call this before their check, so the
// site passed in must be a new one or one they can restore.
void TFrmImplantation::Ecrit(TImplantation &site) const
{
    site.CODE_IMPLANTATION = edCode->text().trimmed();
    site.LIBELLE_COURT = edLibelleCourt->text().trimmed();
    site.LIBELLE_LONG = edLibelleLong->text().trimmed();
    site.ADRESSE = edAdresse->text().trimmed();
    site.CODE_POSTAL = edCodePostal->text().trimmed();
    site.LOCALITE = edLocalite->text().trimmed();
    site.TELEPHONE = edTelephone->text().trimmed();
}

// The right is tested before the window is built, so a user without it causes no reading of PARAM.
// The window lives only for this call: when ShowModal returns it has been saved or cancelled, and
// each opening starts from freshly read values.
void OuvreParametresEcole(QWidget *parent)
{
    if (!PeutEcrire(kDroitParametresEcole)) {
        ShowWarning(kRefusParametres);
        return;
    }
    TFrmParam fenetre(parent);
    ShowModal(fenetre);
}
