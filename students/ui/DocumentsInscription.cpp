/*
 * Builds, prints and previews the papers of an enrolment: user documents, the meal account letter,
 * the official forms and the pupil card. Each builder fills a tree with one node per person,
 * holding "name=value" lines, and returns a TDocumentInscription with the template name, shared
 * variables and texts. ConstruitLotInscription gathers these pairs, RapportDocumentInscription
 * turns each into a report with the layout from ModeleDocumentInscription, and
 * ImprimeDocumentsInscription shows them as one bundle. The tags in the layouts and the names
 * posed by the builders form one contract and must change together. InstallDocumentsInscription
 * connects the printing and the card preview to the wizard.
 */
#include "students/ui/DocumentsInscription.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/SchoolServices.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/CardModel.h"
#include "documents/Class_DocUsers.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/CardLayouts.h"
#include "documents/ui/Class_Carte.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "model/school/Class_ListeEcole.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/VariablesEleve.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_InfosInscription.h"
#include "platform/TQuery.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "students/ui/Etudiant_Impression.h"
#include "students/ui/Frm_AssistantPreInscription.h"
#include "students/ui/Frm_ChoixImprimanteCarte.h"
#include "students/ui/PreInscription_Pages.h"

#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTreeWidget>
#include <memory>
#include <vector>

namespace {

// The identity sheet's blank boxes, filled by hand.
const QStringList &DocInscriptionChampsVides()
{
    // The list is built by the lambda on the first call and kept for the life of the process.
    // ConstruitDocumentOfficiel poses each of these names with an empty value, so the tags of the
    // built-in sheets that use them have a value and print as blanks.
    static const QStringList champs = [] {
        QStringList c{"IDELEVE",
                      "PI",
                      "BOITE",
                      "COMMUNE",
                      "ETATCIVIL",
                      "PRIMO",
                      "DATETERELEVE",
                      "PREMINSCELEVE",
                      "DATEINTELEVE",
                      "FASEINT",
                      "EXCLUSION",
                      "DATEEXCLUSION",
                      "FASEANCIENETAB",
                      "INTSPEELEVE",
                      "DATEINT",
                      "TYPEINT",
                      "CEB",
                      "ANNEEOBT",
                      "ANNEESCOOBT",
                      "ISSUEDIFF",
                      "ANNEEETUDEDIFF",
                      "TRANSPORT",
                      "SOCTRANSPORT",
                      "REPAS",
                      "DATEATT",
                      "ANNEEATT",
                      "LM",
                      "EXEMPTELM",
                      "RAISON",
                      "OBS",
                      "OBG",
                      "OBGLM1",
                      "OBGLM2",
                      "OBGLM3",
                      "TYPE",
                      "MOTIFLIBRE",
                      "ESI",
                      "ECHANGEAUT",
                      "DATEDEROG",
                      "INSCTARDIVE",
                      "DATEARRIVEETAB",
                      "DATEDEMDEROG",
                      "DATEOCTDEROG",
                      "EQUIVALENCE",
                      "DROITINSC",
                      "RESP1PROFESSION",
                      "RESP1DIPLOME",
                      "RESP2PROFESSION",
                      "RESP2DIPLOME",
                      "DATESORTIE",
                      "INDICSORTIE",
                      "DATECDC",
                      "DATERECOM",
                      "MOTIFDEPART",
                      "NOUVETAB",
                      "NOUVETABFASE"};
        // Adds the cells of the school history table: 13 prefixes for 8 rows, 104 names such as
        // GRILLE1, LM2_5 or PARAPH8. The underscore keeps the language number apart from the row
        // number. The grid of FicheSignaletiquePage1 builds its tags from the same prefixes and
        // the same 8 rows, so a new column or row has to be added in both places.
        for (int n = 1; n <= 8; ++n)
            for (const char *p : {"ANNEESCO", "GRILLE", "CLASSE", "RM", "LM1_", "LM2_", "LM3_", "OBS", "OBG",
                                  "ACT", "ATTJUIN", "ATTSEPT", "PARAPH"})
                c << QLatin1String(p) + QString::number(n);
        return c;
    }();
    return champs;
}

// Collects the lines of one report node in the form "name=value", for example "CP=1000", in the
// order they are posed. A name posed twice stays in the list twice, as nothing is replaced or
// looked up.
class TDocInscriptionChamps
{
public:
    // Always written, even empty.
    void Pose(const QString &nom, const QString &valeur) { m_champs << nom + QLatin1Char('=') + valeur; }
    // Written only when not empty.
    void PoseSiNonVide(const QString &nom, const QString &valeur)
    {
        // An empty value leaves the name out of the node altogether, which differs from Pose,
        // where the line "name=" is still written.
        if (!valeur.isEmpty())
            Pose(nom, valeur);
    }
    const QStringList &Champs() const { return m_champs; }

private:
    // Handed to AddReportItem as the values of one tree node.
    QStringList m_champs;
};

// Codes 2 and 3 both give "F"; a code outside 1 to 3 gives an empty text, so an unknown civility
// prints nothing.
QString DocInscriptionCivilite(int civilite)
{
    if (civilite == 1)
        return QStringLiteral("M");
    if (civilite == 2 || civilite == 3)
        return QStringLiteral("F");
    return QString();
}

// The supply text of DOCUMENTS for the code; false when the row is missing.
bool DocInscriptionLitTexte(const QString &code, QByteArray &contenu, bool &adresse)
{
    // contenu and adresse are written only when the row exists. On false they keep what the caller
    // put in them, and the meal letter counts on that: it starts with an empty text and a false
    // flag, and adds that text as it stands.
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT CONTENU, FLG_ADRESSE FROM DOCUMENTS WHERE CODE_DOC = :code"));
    q.ParamByName(QStringLiteral("code")).SetAsString(code);
    q.Open();
    if (q.IsEmpty())
        return false;
    // The text is handed on as bytes, as the report's text streams take a QByteArray.
    contenu = q.Fields(0).AsString().toLatin1();
    // The flag is compared as trimmed text, so padding around the 1 does not matter; another
    // value, or an empty field, reads as false.
    adresse = q.Fields(1).AsString().trimmed() == QLatin1String("1");
    return true;
}

// The class object decides when the pupil has one; otherwise the flag of his study record is used,
// so a pupil not yet put in a class still gets the right letter and card background.
bool DocInscriptionFondamental(TEleve &eleve)
{
    return eleve.Classe ? eleve.Classe->IsFondamental() : eleve.GetEtude().FlgFondamental;
}

} // namespace

// The position in the list is the document's number: index 3 gives "ChoixLangue". The order must
// stay in step with the kFicheSignaletique, kChoixLangue and kDroitImage constants that
// ConstruitLotInscription passes. Index 0 and a number outside the list give an empty name, for
// value() returns a default text instead of failing.
QString ModeleDocumentOfficiel(int numero)
{
    static const QStringList modeles{QString(),
                                     QStringLiteral("FicheSignaletiquePage1"),
                                     QStringLiteral("FicheSignaletiquePage2"),
                                     QStringLiteral("ChoixLangue"),
                                     QStringLiteral("FicheSignaletiqueIRF"),
                                     QStringLiteral("DroitImage"),
                                     QStringLiteral("DroitImageDoc1"),
                                     QStringLiteral("DroitImageDoc2A"),
                                     QStringLiteral("DroitImageDoc2B"),
                                     QStringLiteral("DroitImageDoc2C"),
                                     QStringLiteral("DroitImageDoc2D")};
    return modeles.value(numero);
}

// Cuts a text into one variable per printed box, numbered from 1. With the prefix "BIC", the text
// "ABCD" and 8 boxes, BIC1 to BIC4 hold the letters and BIC5 to BIC8 a space each. The result has
// exactly nombre lines: a longer text loses its end, and an empty one gives only blanks.
QStringList VariablesCaracteres(const QString &prefixe, const QString &texte, int nombre)
{
    QStringList lignes;
    for (int n = 1; n <= nombre; ++n)
        lignes << prefixe + QString::number(n) + QLatin1Char('=') +
                      (n <= texte.size() ? texte.at(n - 1) : QLatin1Char(' '));
    return lignes;
}

// Translates the stored flag into the mark the layouts choose by: 1 becomes "1" and 2 becomes "0".
// Another flag gives an empty text, so a question without an answer does not look like one of the
// two answers.
QString ValeurDroitImage(int flag)
{
    if (flag == 1)
        return QStringLiteral("1");
    if (flag == 2)
        return QStringLiteral("0");
    return QString();
}

// The address record's mail wins only when the option is on and the mail is more than spaces; it
// is then trimmed. In the other cases the pupil's information mail is returned exactly as stored,
// even if empty.
QString MailResponsable1(bool sielMail, const QString &mailAdresse, const QString &mailInfoEleve)
{
    if (sielMail && !mailAdresse.trimmed().isEmpty())
        return mailAdresse.trimmed();
    return mailInfoEleve;
}

// Only level 1 takes the ending "ère": level 1 gives "1ère année ..." and level 3 gives "3e année
// ...". The label must be the feminine form, since it follows "année".
QString AnneeEtudeDocument(int niveau, const QString &libelleFeminin)
{
    const QString ordinal = niveau == 1 ? QStringLiteral("1ère") : QString::number(niveau) + QLatin1Char('e');
    return ordinal + QStringLiteral(" année ") + libelleFeminin;
}

// These variables are shared by a whole report, unlike the values of a tree node, which belong to
// one person. officiel adds the school's mail and the PMS centre, which the letterhead and the
// foot of the official forms read; the other letters go without them. dateCourte only changes how
// DateJour is written.
QStringList VariablesEcoleInscription(const TValeursEcole &ecole, TDateTime aujourdhui, bool officiel,
                                      bool dateCourte)
{
    QStringList v{QStringLiteral("NomEcole=") + ecole.NomEcole,
                  QStringLiteral("AdresseEcole=") + ecole.Adresse + QLatin1Char(' ') + ecole.Numero,
                  QStringLiteral("CPEcole=") + ecole.CodePostal,
                  QStringLiteral("LocaliteEcole=") + ecole.Localite,
                  QStringLiteral("TelephoneEcole=") + ecole.Telephone,
                  QStringLiteral("DateJour=") +
                      (dateCourte ? FormatDateShort(aujourdhui) : FormatDateLong(aujourdhui))};
    if (officiel)
        v << QStringLiteral("MailEcole=") + GlobalParams.MAIL_ECOLE
          << QStringLiteral("AdressePMS=") + GlobalParams.PMS_ADRESS
          << QStringLiteral("CPPMS=") + GlobalParams.PMS_CP
          << QStringLiteral("LocalitePMS=") + GlobalParams.PMS_LOCALI;
    return v;
}

// Puts one node for the pupil into the tree, labelled with his name, and returns the rest of the
// document. The tree is changed in place and is not part of the result, so the caller must keep
// the two together. The single text in Rtf makes the DocEntete layout reserve one text area.
TDocumentInscription ConstruitDocumentUserInscription(QTreeWidget *arbre, const QByteArray &contenu,
                                                      TEleve &eleve, const TValeursEcole &ecole,
                                                      TDateTime aujourdhui)
{
    TDocumentInscription d;
    d.Modele = QStringLiteral("DocEntete");
    d.Titre = QStringLiteral("DocEntete");
    d.Rtf << contenu;
    d.Logo = true;
    d.Variables = VariablesEcoleInscription(ecole, aujourdhui, false, false);
    QStringList valeurs;
    AjouteVariablesEleve(valeurs, &eleve);
    AddReportItem(arbre, nullptr, eleve.GetNomPrenom(), valeurs);
    return d;
}

// Gives access to one function shared by the whole process: assigning through the returned
// reference sets how an enrolment letter computes the balance. It starts empty, and while it is
// empty the letters fall back on the pupil's SoldeRepasCache.
std::function<Currency(TEleve &)> &SoldeRepasDocumentsInscription()
{
    static std::function<Currency(TEleve &)> solde;
    return solde;
}

namespace {

// The one builder of the meal letters. The enrolment's letter (`inscription`)
// keeps its title, its node names and its missing-text lines; the balances'
// letters name their report by the kind and print an empty text when the
// school has not written one.
TDocumentInscription DocInscriptionLettresRepas(QTreeWidget *arbre, const QList<TPersonneLettreRepas> &personnes,
                                                int lettre, const std::function<Currency(TEleve &)> &solde,
                                                bool inscription, TEcole &ecole,
                                                const TDocUsers &docs, const TValeursEcole &valeurs,
                                                TDateTime aujourdhui, QStringList &manquants)
{
    TDocumentInscription d;
    d.Modele = QStringLiteral("DocRepasApprovisionement");
    d.Titre = inscription ? QStringLiteral("DocRepasApprovisionement") : TitreLettreRepas(lettre);
    // The staff letter is the one kind that goes without the school's logo.
    d.Logo = lettre != kLettreRepasPersonnel;
    // When the school uses user documents, the letter carries two texts: the user document first,
    // then its own. If that document is not found an empty text takes its place, so the letter's
    // own text keeps index 1, and the document is noted in manquants for the message to the user.
    // When the option is off there is one text, at index 0.
    if (GlobalParams.PRJ_DOCUSE) {
        const int id = DocUserLettreRepas(lettre);
        if (const TDocUser *doc = docs.FindById(id)) {
            d.Rtf << doc->GetContent();
        } else {
            d.Rtf << QByteArray();
            manquants << QStringLiteral("le document utilisateur n° %1").arg(id);
        }
    }
    const QString code = CodeDocumentLettreRepas(lettre);
    QByteArray texte;
    bool coordonnees = false;
    // The read has to stand first in this condition: it fills texte and coordonnees for both kinds
    // of letter. With inscription tested first, the letters for balances would skip the read and
    // print without their text.
    if (!DocInscriptionLitTexte(code, texte, coordonnees) && inscription)
        manquants << QStringLiteral("le texte « %1 » des documents").arg(code);
    d.Rtf << texte;

    const QString oui = QStringLiteral("1");
    const QString non = QStringLiteral("0");
    // A family reads every amount of the letter as money, the balance too.
    const QString decouvert = FormatMonnaie(Currency::FromDouble(GlobalParams.REPA_LIMIT));
    const QString seuil = FormatMonnaie(Currency::FromDouble(GlobalParams.REPA_ALERT));
    // The two limits are school settings, so they were formatted once above; only the balance is
    // worked out for each person.
    for (const TPersonneLettreRepas &personne : personnes) {
        TDocInscriptionChamps c;
        QString communication;
        QString libelle;
        // A person is a pupil or a staff member, tested in that order. An entry with neither
        // pointer is skipped by the continue below and leaves no node in the tree.
        if (TEleve *eleve = personne.Eleve) {
            const tAdresseEleve adresse = eleve->GetAdresse();
            // Pupils use 99 here and staff 90, so a pupil and a staff member with the same id do
            // not ask for the same payment reference.
            communication = GetCommunicationStructuree(99, eleve->ELEVE_ID);
            const QString classe = eleve->Classe ? eleve->Classe->GetLibelle() : QString();
            libelle = inscription ? eleve->GetNomPrenom() : classe;
            // The caller's function decides the balance when there is one, even if the cached
            // value differs; without it the cached balance is printed.
            const Currency montant = solde ? solde(*eleve) : eleve->SoldeRepasCache;
            bool majeur = eleve->IsMajeur();
            // For the balance letters an adult pupil whose mail goes to his responsable is treated
            // as a minor. The enrolment letter looks at his age alone.
            if (!inscription)
                majeur = majeur && !eleve->IsCourrierResponsable();
            c.Pose(QStringLiteral("Classe"), classe);
            c.Pose(QStringLiteral("Nom"), eleve->NOM.toUpper());
            c.Pose(QStringLiteral("Prenom"), eleve->PRENOM);
            c.Pose(QStringLiteral("NomResponsable"), adresse.NomDestinataire);
            c.Pose(QStringLiteral("PrenomResponsable"), adresse.PrenomDestinataire);
            c.Pose(QStringLiteral("Adresse"), adresse.ADRESSE + QLatin1Char(' ') + adresse.NUMERO);
            c.Pose(QStringLiteral("CodePostal"), adresse.CODE_POSTAL);
            c.Pose(QStringLiteral("Localite"), adresse.LOCALITE);
            c.Pose(QStringLiteral("PaysResponsable"), adresse.CODE_PAYS);
            c.Pose(QStringLiteral("AnneeScolaire"), ecole.GetLibelleAnneeScolaire());
            c.Pose(QStringLiteral("Sexe"), eleve->GetInfo().SEXE_TYPE);
            c.Pose(QStringLiteral("DateJour"), FormatDateShort(aujourdhui));
            c.Pose(QStringLiteral("DecouvertAutorise"), decouvert);
            c.Pose(QStringLiteral("SeuilAlerte"), seuil);
            c.Pose(QStringLiteral("SoldeRepas"), FormatMonnaie(montant));
            c.Pose(QStringLiteral("CommunicationStructuree"), communication);
            c.Pose(QStringLiteral("CompteBancaireEcole"), GlobalParams.REPA_COMPT);
            c.Pose(QStringLiteral("COORDONNEE"), coordonnees ? oui : non);
            c.Pose(QStringLiteral("IsMajeur"), majeur ? oui : non);
            // The postal code and locality are posed a second time under the responsable's names,
            // because the built-in layout prints two blocks: the recipient, which reads the names
            // ending in Responsable, and the line with the home address. AdresseResponsable holds
            // the complete address, while Adresse holds only street and number.
            c.Pose(QStringLiteral("AdresseResponsable"), eleve->GetAdresseComplete());
            c.Pose(QStringLiteral("CPResponsable"), adresse.CODE_POSTAL);
            c.Pose(QStringLiteral("LocaliteResponsable"), adresse.LOCALITE);
        } else if (TPersonnel *membre = personne.Personnel) {
            // Staff letters pose the same person under both sets of names, so the recipient block
            // that serves families also works for a staff member, who is his own addressee.
            communication = GetCommunicationStructuree(90, membre->Id);
            libelle = membre->Nom;
            const QString rue = membre->Adresse + QLatin1Char(' ') + membre->Numero;
            c.Pose(QStringLiteral("Nom"), membre->Nom);
            c.Pose(QStringLiteral("NomResponsable"), membre->Nom);
            c.Pose(QStringLiteral("Prenom"), membre->Prenom);
            c.Pose(QStringLiteral("PrenomResponsable"), membre->Prenom);
            c.Pose(QStringLiteral("Adresse"), rue);
            c.Pose(QStringLiteral("AdresseResponsable"), rue);
            c.Pose(QStringLiteral("CodePostal"), membre->CodePostal);
            c.Pose(QStringLiteral("CPResponsable"), membre->CodePostal);
            c.Pose(QStringLiteral("Localite"), membre->Localite);
            c.Pose(QStringLiteral("LocaliteResponsable"), membre->Localite);
            c.Pose(QStringLiteral("PaysResponsable"), membre->CodePays);
            c.Pose(QStringLiteral("DateJour"), FormatDateShort(aujourdhui));
            c.Pose(QStringLiteral("DecouvertAutorise"), decouvert);
            c.Pose(QStringLiteral("SeuilAlerte"), seuil);
            // The balance given with the person wins over the cached one. The solde function
            // cannot be used here because it takes a pupil.
            c.Pose(QStringLiteral("SoldeRepas"), FormatMonnaie(personne.Solde.value_or(membre->SoldeRepasCache)));
            c.Pose(QStringLiteral("CommunicationStructuree"), communication);
            c.Pose(QStringLiteral("CompteBancaireEcole"), GlobalParams.REPA_COMPT);
            c.Pose(QStringLiteral("COORDONNEE"), coordonnees ? oui : non);
            // Posed as "0" whatever the person's age, as the value is only worked out for pupils.
            c.Pose(QStringLiteral("IsMajeur"), non);
        } else {
            continue;
        }
        // The template's boxes read myCOMMUNICATION; the meal letters also
        // carry the names their school-made layouts read.
        for (int n = 1; n <= communication.size(); ++n)
            c.Pose(QStringLiteral("myCOMMUNICATION") + QString::number(n), communication.at(n - 1));
        // The balance letters get every character of the reference twice, for example as
        // myCOMMUNICATION1 and COMMUNICATION1. The enrolment letter carries only the first set.
        if (!inscription)
            for (int n = 1; n <= communication.size(); ++n)
                c.Pose(QStringLiteral("COMMUNICATION") + QString::number(n), communication.at(n - 1));
        // The node's label depends on the letter: the pupil's name at enrolment, his class for the
        // balance letters, and the surname for staff.
        AddReportItem(arbre, nullptr, libelle, c.Champs());
    }

    d.Variables = VariablesEcoleInscription(valeurs, aujourdhui, false, true);
    // One variable per box of the transfer form. The prefixes and counts must equal those of the
    // Boxes calls for DocRepasApprovisionement in ModeleDocumentInscription: a smaller count here
    // would leave boxes without a value, a larger one would make values no box reads. DATE is
    // given an empty text on purpose, which yields six blank boxes for the payer.
    d.Variables << VariablesCaracteres(QStringLiteral("CB"), GlobalParams.REPA_COMPT, 16)
                << VariablesCaracteres(QStringLiteral("BIC"), GlobalParams.REPA_BIC, 8)
                << VariablesCaracteres(QStringLiteral("NOM"), GlobalParams.REPA_ECOLE, 26)
                << VariablesCaracteres(QStringLiteral("1ADRESSE"), GlobalParams.REPA_ADRES, 26)
                << VariablesCaracteres(QStringLiteral("2ADRESSE"),
                                       GlobalParams.REPA_CP + QLatin1Char(' ') + GlobalParams.REPA_LOCAL, 26)
                << VariablesCaracteres(QStringLiteral("DATE"), QString(), 6);
    return d;
}

} // namespace

// Builds the meal letter for one pupil at enrolment. The level of his class picks the primary
// school variant or the general one, and the balance comes from the function set through
// SoldeRepasDocumentsInscription, if there is one. Texts that cannot be found are added to
// manquants, and the letter is still built.
TDocumentInscription ConstruitApprovisionnementRepas(QTreeWidget *arbre, TEleve &eleve, TEcole &ecole,
                                                     const TDocUsers &docs, const TValeursEcole &valeurs,
                                                     TDateTime aujourdhui, QStringList &manquants)
{
    const int lettre = DocInscriptionFondamental(eleve) ? kLettreRepasFondamental : kLettreRepasApprovisionnement;
    return DocInscriptionLettresRepas(arbre, {TPersonneLettreRepas{&eleve, nullptr}}, lettre,
                                      SoldeRepasDocumentsInscription(), true, ecole, docs, valeurs, aujourdhui,
                                      manquants);
}

// Used as the report title of the balance letters. The staff letter has no case of its own and
// shares the general title with the default, although it has its own text code and user document
// id.
QString TitreLettreRepas(int lettre)
{
    switch (lettre) {
    case kLettreRepasRappel:
        return QStringLiteral("Document de rappel");
    case kLettreRepasFondamental:
        return QStringLiteral("Document de réapprovisionnement de compte au fondamental");
    default:
        return QStringLiteral("Document de réapprovisionnement de compte");
    }
}

// Gives the CODE_DOC under which the letter's text is stored in DOCUMENTS. An unknown kind falls
// back on the general supply text, so there is a code to look up in each case.
QString CodeDocumentLettreRepas(int lettre)
{
    switch (lettre) {
    case kLettreRepasRappel:
        return QStringLiteral("RAP_REPAS");
    case kLettreRepasFondamental:
        return QStringLiteral("APP_REPAS2");
    case kLettreRepasPersonnel:
        return QStringLiteral("REPA_PERSO");
    default:
        return QStringLiteral("APP_REPAS");
    }
}

// Gives the id of the user document placed before the letter's own text. It is consulted only when
// PRJ_DOCUSE is on, and the default covers the general supply letter.
int DocUserLettreRepas(int lettre)
{
    switch (lettre) {
    case kLettreRepasRappel:
        return 103;
    case kLettreRepasFondamental:
        return kDocUserApprovisionnementFondamental;
    case kLettreRepasPersonnel:
        return 102;
    default:
        return kDocUserApprovisionnement;
    }
}

// Builds one report for many people, one node for each, where the enrolment variant handles a
// single pupil. The false passed on selects the rules for balances: title by kind, class as label,
// the second set of reference boxes, and no note when the letter's text is absent. A user document
// that is not found is still reported. An empty soldeCalcule means the cached balances are used.
TDocumentInscription ConstruitLettresRepas(QTreeWidget *arbre, const QList<TPersonneLettreRepas> &personnes,
                                           int lettre, const std::function<Currency(TEleve &)> &soldeCalcule,
                                           TEcole &ecole, const TDocUsers &docs,
                                           const TValeursEcole &valeurs, TDateTime aujourdhui,
                                           QStringList &manquants)
{
    return DocInscriptionLettresRepas(arbre, personnes, lettre, soldeCalcule, false, ecole, docs, valeurs,
                                      aujourdhui, manquants);
}

// Poses the same values whichever form is asked for; numero only selects the template. A value
// added here is therefore available to all the official forms at once, and each form in the bundle
// gets its own tree with a full set of values.
TDocumentInscription ConstruitDocumentOfficiel(QTreeWidget *arbre, int numero, TEleve &eleve,
                                               const TValeursEcole &valeurs, TDateTime aujourdhui)
{
    TDocumentInscription d;
    d.Modele = ModeleDocumentOfficiel(numero);
    d.Titre = QStringLiteral("Fiche signalétique");
    d.Logo = true;
    d.Variables = VariablesEcoleInscription(valeurs, aujourdhui, true, false);
    // The built-in layouts choose the image rights' marks and the identity
    // sheet's salutation ("[Salutation[IsMajeur][SEXEELEVE]]") through these.
    d.Variables << TDocumentLayout::ChoiceVariables() << QStringLiteral("Salutation0=Monsieur ou Madame")
                << QStringLiteral("Salutation0M=Monsieur ou Madame")
                << QStringLiteral("Salutation0F=Monsieur ou Madame") << QStringLiteral("Salutation1=Monsieur")
                << QStringLiteral("Salutation1M=Monsieur") << QStringLiteral("Salutation1F=Mademoiselle");

    const tInfoEleve info = eleve.GetInfo();
    const tEtudeEleve etude = eleve.GetEtude();
    const tAdresseEleve a = eleve.GetAdresse();
    // May be null for a pupil without a class. The lines below then take the code from the study
    // record or from the pupil, or print nothing where only the class knows the answer, as for the
    // year of study.
    const TClasse *classe = eleve.Classe;
    TDocInscriptionChamps c;
    c.Pose(QStringLiteral("REGNATIONAL"), info.NISS);
    c.Pose(QStringLiteral("NOMELEVE"), eleve.NOM.toUpper());
    c.Pose(QStringLiteral("PRENOMELEVE"), eleve.PRENOM);
    // Limited to "F", "M" or an empty text because the salutation's variable name ends with this
    // value: another letter would point to a variable that is not defined above.
    c.Pose(QStringLiteral("SEXEELEVE"), info.Sexe == 2   ? QStringLiteral("F")
                                        : info.Sexe == 1 ? QStringLiteral("M")
                                                         : QString());
    c.Pose(QStringLiteral("DATENAIELEVE"), FormatDateShort(eleve.NAISSANCE_DATE));
    c.Pose(QStringLiteral("LIEUNAIELEVE"), info.LIEU_NAISSANCE);
    c.Pose(QStringLiteral("PAYSNAIELEVE"), info.CODE_PAYS_NAIS);
    c.Pose(QStringLiteral("NATIONALITE"), info.CODE_NATIONALITE);
    c.Pose(QStringLiteral("RUE"), a.ADRESSE);
    c.Pose(QStringLiteral("NIM"), a.NUMERO);
    c.Pose(QStringLiteral("CP"), a.CODE_POSTAL);
    c.Pose(QStringLiteral("LOCALITE"), a.LOCALITE);
    c.Pose(QStringLiteral("PAYS"), a.CODE_PAYS);
    c.Pose(QStringLiteral("DATEINSCELEVE"), FormatDateShort(etude.INSCRIPTION_DATE));
    c.Pose(QStringLiteral("ANNEEETUELEVE"), classe ? classe->GetLibelleTypeEnseignement() : QString());
    c.Pose(QStringLiteral("IMPLANTATION"), classe ? classe->CodeImplantation : etude.CODE_IMPLANTATION);
    c.Pose(QStringLiteral("CLASSEELEVE"), classe ? classe->ClasseCode : eleve.CLASSE_CODE);
    c.Pose(QStringLiteral("SOUSCLASSEELEVE"), etude.SOUS_CLASSE);
    c.Pose(QStringLiteral("IEELEVE"), etude.CODE_INTEXT);
    c.Pose(QStringLiteral("ANNEEETUDE"),
           classe ? AnneeEtudeDocument(classe->Niveau, classe->GetLibelleType()) : QString());
    // A pupil may have no previous school, in which case the pointer is null and the name is not
    // posed. The record is owned by this statement and freed at its end, so only its NOM is taken.
    if (const std::unique_ptr<TEcoleDetail> precedente = eleve.GetEcolePrecedente())
        c.PoseSiNonVide(QStringLiteral("ANCIENETABELEVE"), precedente->NOM);
    c.Pose(QStringLiteral("GRILLEHORAIRE"), eleve.GRILLE_CODE);
    c.Pose(QStringLiteral("OPTION"), eleve.GetLibelleOfficielGrille());
    c.Pose(QStringLiteral("COURSPHILO"), etude.CODE_RELIGION);
    c.Pose(QStringLiteral("OBSLM1"), etude.CODE_LANGUE);
    c.Pose(QStringLiteral("OBSLM2"), etude.CODE_LANGUE_2);
    c.Pose(QStringLiteral("OBSLM3"), etude.CODE_LANGUE_3);
    const QString codeClasse = classe ? classe->ClasseCode : eleve.CLASSE_CODE;
    // A class code beginning with R gives "O", and the rest "N", including an empty code.
    c.Pose(QStringLiteral("CEFA"),
           codeClasse.startsWith(QLatin1Char('R')) ? QStringLiteral("O") : QStringLiteral("N"));

    // The first responsable is the addressee of the pupil's address, so the street, number and
    // locality repeat the values posed for the pupil above. The second has separate fields in the
    // same record.
    c.Pose(QStringLiteral("RESP1NOM"), a.NomDestinataire);
    c.Pose(QStringLiteral("RESP1PRENOM"), a.PrenomDestinataire);
    c.Pose(QStringLiteral("RESP1ADRESSE"), a.ADRESSE);
    c.Pose(QStringLiteral("RESP1NUM"), a.NUMERO);
    c.Pose(QStringLiteral("RESP1BOITE"), a.NUM_BOITE);
    c.Pose(QStringLiteral("RESP1PAYS"), a.CODE_PAYS);
    c.Pose(QStringLiteral("RESP1CP"), a.CODE_POSTAL);
    c.Pose(QStringLiteral("RESP1LOCALITE"), a.LOCALITE);
    c.Pose(QStringLiteral("RESP1MAIL"),
           MailResponsable1(GlobalParams.SIEL_MAIL, a.MAIL, eleve.LoadMailInfoEleve()));
    c.PoseSiNonVide(QStringLiteral("RESP1TEL"), a.TEL_DOMICILE);
    // The test has to come before the two leading spaces are added: with them the text is never
    // empty, and PoseSiNonVide would write a line holding only spaces.
    if (!a.TEL_BUREAU.isEmpty())
        c.Pose(QStringLiteral("RESP1TEL2"), QStringLiteral("  ") + a.TEL_BUREAU);
    c.Pose(QStringLiteral("RESP1TYPE"), a.QUALITE_RESP);
    c.Pose(QStringLiteral("RESP1CIVILITE"), DocInscriptionCivilite(a.RESPONSABLE1_CIVILITE));

    c.Pose(QStringLiteral("RESP2NOM"), a.RESPONSABLE2_NOM);
    c.Pose(QStringLiteral("RESP2PRENOM"), a.RESPONSABLE2_PRENOM);
    c.Pose(QStringLiteral("RESP2ADRESSE"), a.RESPONSABLE2_ADRESSE);
    c.Pose(QStringLiteral("RESP2NUM"), a.RESPONSABLE2_NUMERO);
    c.Pose(QStringLiteral("RESP2BOITE"), a.RESPONSABLE2_NUM_BOITE);
    c.Pose(QStringLiteral("RESP2CP"), a.RESPONSABLE2_CODE_POSTAL);
    c.Pose(QStringLiteral("RESP2LOCALITE"), a.RESPONSABLE2_LOCALITE);
    c.Pose(QStringLiteral("RESP2MAIL"), a.RESPONSABLE2_MAIL);
    c.Pose(QStringLiteral("RESP2TYPE"), a.RESPONSABLE2_QUALITE);
    c.Pose(QStringLiteral("RESP2PAYS"), CountryNameOfCode(a.RESPONSABLE2_CODE_PAYS));
    c.PoseSiNonVide(QStringLiteral("RESP2TEL"), a.RESPONSABLE2_TELEPHONE1);
    c.PoseSiNonVide(QStringLiteral("RESP2TEL2"), a.RESPONSABLE2_TELEPHONE2);
    c.Pose(QStringLiteral("IsMajeur"), eleve.IsMajeur() ? QStringLiteral("1") : QStringLiteral("0"));

    TDroitImageEleve droits(eleve.ELEVE_ID);
    // Only the first image rights record counts. A pupil without one gives a null pointer, which
    // the lambda below turns into empty answers.
    const TDroitImageDetail *r = droits.Count() > 0 ? droits.GetItem(0) : nullptr;
    // Takes the field as a pointer to member, so the null check and the translation of the flag
    // stand in one place for the six answers. A flag of 2 prints as "0"; with no record the value
    // is empty.
    const auto droit = [r](int TDroitImageDetail::*champ) {
        return r ? ValeurDroitImage(r->*champ) : QString();
    };
    c.Pose(QStringLiteral("PhotoIndividuel"), droit(&TDroitImageDetail::FLG_PRISE_PHOTO_INDIVIDUELLE));
    c.Pose(QStringLiteral("PhotoGroupe"), droit(&TDroitImageDetail::FLG_PRISE_PHOTO_GROUPE));
    c.Pose(QStringLiteral("Internet"), droit(&TDroitImageDetail::FLG_PUBLICATION_PHOTO_INTERNET));
    c.Pose(QStringLiteral("Papier"), droit(&TDroitImageDetail::FLG_PUBLICATION_PHOTO_PAPIER));
    c.Pose(QStringLiteral("Po"), droit(&TDroitImageDetail::FLG_USAGE_PO));
    c.Pose(QStringLiteral("Presse"), droit(&TDroitImageDetail::FLG_PRISE_PHOTO_PRESSE));
    c.Pose(QStringLiteral("SiteInternet"), GlobalParams.SITE_WEB);
    c.Pose(QStringLiteral("PageFacebook"), GlobalParams.FACEBOOK);
    // None of these names is posed above, and that must stay so. A field that starts to get a real
    // value has to leave the blank list, or the node would carry it twice, the second time empty.
    for (const QString &vide : DocInscriptionChampsVides())
        c.Pose(vide, QString());

    AddReportItem(arbre, nullptr, classe ? classe->GetLibelle() : QString(), c.Champs());
    return d;
}

// The entries hold their trees as plain pointers and this is where they are deleted. A report that
// still uses a tree must therefore be gone before the lot is.
TLotDocumentsInscription::~TLotDocumentsInscription()
{
    for (const TDocumentConstruit &d : Documents)
        delete d.Arbre;
}

// The tree has no parent widget, so Qt does not delete it by itself. It belongs to the lot only
// once it stands in Documents, which is done by the ajoute step of ConstruitLotInscription.
QTreeWidget *TLotDocumentsInscription::NouvelArbre()
{
    return new QTreeWidget;
}

void ConstruitLotInscription(TLotDocumentsInscription &lot, TEleve &eleve, TEcole &ecole,
                             const TChoixDocumentsPreInscription &choix, TDateTime aujourdhui)
{
    const TValeursEcole valeurs = LitValeursEcole();
    TDocUsers docs;
    // Joins a finished document to the tree it was filled from. From here on the lot deletes the
    // tree.
    const auto ajoute = [&lot](QTreeWidget *arbre, TDocumentInscription document) {
        lot.Documents << TDocumentConstruit{std::move(document), arbre};
    };
    for (int id : choix.DocumentsUser) {
        const TDocUser *doc = docs.FindById(id);
        // The id chosen in the wizard may no longer have a document; it is noted for the message
        // and the loop goes on with the next one.
        if (!doc) {
            lot.Manquants << QStringLiteral("le document utilisateur n° %1").arg(id);
            continue;
        }
        QTreeWidget *arbre = lot.NouvelArbre();
        ajoute(arbre, ConstruitDocumentUserInscription(arbre, doc->GetContent(), eleve, valeurs, aujourdhui));
    }
    if (choix.ApprovisionnementRepas) {
        QTreeWidget *arbre = lot.NouvelArbre();
        ajoute(arbre, ConstruitApprovisionnementRepas(arbre, eleve, ecole, docs, valeurs, aujourdhui,
                                                      lot.Manquants));
    }
    QList<int> officiels;
    if (choix.FicheSignaletique) {
        // The school whose trimmed FASE number equals kFaseFicheUnePage gets the one-page sheet.
        // Other schools get the two pages, which are two separate documents with a tree each.
        if (GlobalParams.FASE.trimmed() == kFaseFicheUnePage)
            officiels << kFicheSignaletiqueIRF;
        else
            officiels << kFicheSignaletiquePage1 << kFicheSignaletiquePage2;
    }
    if (choix.ChoixLangue)
        officiels << kChoixLangue;
    // The sequence is the reading order for the family: the covering letter, the consent form it
    // asks to be returned, then the four numbered parts of the information notice. The part
    // numbers are printed in the titles, so 2A to 2D must stay in this order.
    if (choix.DroitImage)
        officiels << kDroitImageDoc1 << kDroitImage << kDroitImageDoc2A << kDroitImageDoc2B
                  << kDroitImageDoc2C << kDroitImageDoc2D;
    for (int numero : officiels) {
        QTreeWidget *arbre = lot.NouvelArbre();
        ajoute(arbre, ConstruitDocumentOfficiel(arbre, numero, eleve, valeurs, aujourdhui));
    }
}

// Puts each entry on a line of its own after a dash. The first dash is part of the heading, so an
// empty list would leave a heading with a bare dash; the caller checks for that first.
QString MessageDocumentsManquants(const QStringList &manquants)
{
    return QStringLiteral("Les documents suivants sont introuvables et n'ont pas été imprimés :\n- ") +
           manquants.join(QStringLiteral("\n- "));
}

namespace {

// The bundle's preview opens even when nothing was asked: an empty one.
class TCompositeInscription : public TCompositeReport
{
public:
    using TCompositeReport::TCompositeReport;
    bool Prepare() override
    {
        // With at least one report the base class prepares the pages. With none, an empty page
        // list and a true result are enough for the preview to open.
        if (!Reports().isEmpty())
            return TCompositeReport::Prepare();
        SetPages({});
        return true;
    }
};

} // namespace

// The layout is asked for with the number of texts the document holds, so it reserves exactly as
// many text areas as streams are added below. The report works on d.Arbre without taking it over,
// so the lot must outlive the report. numero tells apart the reports of one bundle, several of
// which share the same title.
std::unique_ptr<TRapport> RapportDocumentInscription(const TDocumentConstruit &d, int numero)
{
    auto rapport = TRapport::CreateNumbered(
        d.Document.Titre, ModeleDocumentInscription(d.Document.Modele, int(d.Document.Rtf.size())), d.Arbre,
        numero);
    rapport->SetVariables(d.Document.Variables);
    if (d.Document.Logo)
        rapport->SetPicture(GlobalParams.Logo);
    // The streams are matched to the text areas by position, so they must be added in the order of
    // Rtf: a meal letter with a user document has that document at 0 and its own text at 1.
    for (const QByteArray &rtf : d.Document.Rtf)
        rapport->AddRtfStream(rtf);
    return rapport;
}

// Returns false when the build fails or when there is nothing to show; otherwise the result is
// that of the bundle's preview. Documents that were not found produce a warning first, and the
// ones that were built are still shown.
bool ImprimeDocumentsInscription(TEleve &eleve, TEcole &ecole, const TChoixDocumentsPreInscription &choix)
{
    // Declared before the reports, hence destroyed after them, as they read the trees it owns.
    TLotDocumentsInscription lot;
    try {
        // The current day is read once here and passed down, so the builders do not ask the clock
        // themselves and all papers carry the same date.
        ConstruitLotInscription(lot, eleve, ecole, choix, Clock::Today());
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
    if (!lot.Manquants.isEmpty())
        ShowWarning(MessageDocumentsManquants(lot.Manquants));
    // Nothing ticked but the card: no empty preview before it.
    if (lot.Documents.empty())
        return false;
    // composite receives only pointers to the inner reports, so this vector keeps their owners
    // alive until ShowReport has returned. It is declared before composite, which is therefore
    // destroyed first.
    std::vector<std::unique_ptr<TRapport>> rapports;
    TCompositeInscription composite(kTitreDocumentsInscription);
    int numero = 0;
    for (const TDocumentConstruit &d : lot.Documents) {
        // The number goes up before use, so the first report of the bundle is number 1.
        auto rapport = RapportDocumentInscription(d, ++numero);
        composite.Add(&rapport->Report());
        rapports.push_back(std::move(rapport));
    }
    return composite.ShowReport();
}

// Asks for the printer, draws the pupil's single card and opens the preview. False means that the
// choice was cancelled or that the card could not be set up; true means that the preview was
// shown, not that a card came out of the printer.
bool ImprimeCarteInscription(QWidget *parent, TEleve &eleve, TEcole &ecole)
{
    TFrmChoixImprimanteCarte choix(parent);
    if (ShowModal(choix) != QDialog::Accepted)
        return false;
    const bool fondamental = DocInscriptionFondamental(eleve);
    QImage fond;
    // The background depends on the level: 4 for a primary school pupil, 1 for the others.
    // ApercuCarteInscription uses the same pair, so the card on screen matches the printed one.
    DataModule1->LoadSchoolImage(fondamental ? 4 : 1, fond);
    // A widget that is not shown and only serves as the parent of the card. Declared before carte,
    // it outlives it.
    QWidget hote;
    TCarte carte(&hote, 1, 1, QImage(), fond, fondamental);
    if (!carte.IsValid)
        return false;
    std::unique_ptr<TFrmApercu> propre;
    TFrmApercu *apercu = FrmApercu();
    // An existing preview window is used if there is one. Otherwise a window is created for this
    // call, and propre deletes it on return, after the modal display has ended.
    if (!apercu) {
        propre = std::make_unique<TFrmApercu>(parent);
        apercu = propre.get();
    }
    // The cards are drawn into the preview's pages before the window is shown. The log entries
    // returned must also be registered beforehand, because ShowModal does not return until the
    // window is closed.
    const TCardLogEntries imprimees = carte.PrintCards(
        apercu->PagePrinter(), {QString::number(eleve.ELEVE_ID)}, ecole, true, GlobalParams.COL_SORTIE);
    RegisterCardLogs(*apercu, imprimees);
    ShowModal(*apercu);
    return true;
}

namespace {

// The texts are tags that are filled from VariablesEcoleInscription at printing. courriel must be
// true only for layouts whose variables include MailEcole, that is the official forms; DocEntete
// and the meal letter pass false because their variables are built without it.
TLetterhead DocInscriptionEntete(bool courriel)
{
    TLetterhead e;
    e.Nom = QStringLiteral("[NomEcole]");
    e.Adresse = QStringLiteral("[AdresseEcole]");
    e.Localite = QStringLiteral("[CPEcole] [LocaliteEcole]");
    e.Telephone = QStringLiteral("Tél. : [TelephoneEcole]");
    if (courriel)
        e.Courriel = QStringLiteral("[MailEcole]");
    return e;
}

// The full pupil block of the first page of the two-page sheet. Six of its tags, among them
// IDELEVE, PI and PRIMO, come from the blank list and are filled in by hand. The one-page sheet
// has its own shorter block without those six.
void DocInscriptionEleve(TDocumentLayout &d)
{
    d.Heading(QStringLiteral("Élève"));
    d.Fields({{QStringLiteral("Numéro d'identification"), QStringLiteral("[IDELEVE]")},
              {QStringLiteral("Registre national"), QStringLiteral("[REGNATIONAL]")},
              {QStringLiteral("Pièce d'identité"), QStringLiteral("[PI]")},
              {QStringLiteral("Nom"), QStringLiteral("[NOMELEVE]")},
              {QStringLiteral("Prénom"), QStringLiteral("[PRENOMELEVE]")},
              {QStringLiteral("Sexe"), QStringLiteral("[SEXEELEVE]")},
              {QStringLiteral("Date de naissance"), QStringLiteral("[DATENAIELEVE]")},
              {QStringLiteral("Lieu de naissance"), QStringLiteral("[LIEUNAIELEVE]")},
              {QStringLiteral("Pays de naissance"), QStringLiteral("[PAYSNAIELEVE]")},
              {QStringLiteral("Nationalité"), QStringLiteral("[NATIONALITE]")},
              {QStringLiteral("État civil"), QStringLiteral("[ETATCIVIL]")},
              {QStringLiteral("Primo-arrivant"), QStringLiteral("[PRIMO]")},
              {QStringLiteral("Rue"), QStringLiteral("[RUE]")},
              {QStringLiteral("Numéro"), QStringLiteral("[NIM]")},
              {QStringLiteral("Boîte"), QStringLiteral("[BOITE]")},
              {QStringLiteral("Code postal"), QStringLiteral("[CP]")},
              {QStringLiteral("Localité"), QStringLiteral("[LOCALITE]")},
              {QStringLiteral("Commune"), QStringLiteral("[COMMUNE]")},
              {QStringLiteral("Pays"), QStringLiteral("[PAYS]")}},
             3);
}

// Shared by the first page of the two-page sheet and by the one-page sheet, so a change here shows
// on both. The first enrolment date and the end date are blanks to fill in by hand; the other
// values are posed from the study record, the class or the pupil.
void DocInscriptionEtudes(TDocumentLayout &d)
{
    d.Heading(QStringLiteral("Inscription"));
    d.Fields({{QStringLiteral("Date d'inscription"), QStringLiteral("[DATEINSCELEVE]")},
              {QStringLiteral("Première inscription"), QStringLiteral("[PREMINSCELEVE]")},
              {QStringLiteral("Date de fin d'inscription"), QStringLiteral("[DATETERELEVE]")},
              {QStringLiteral("Enseignement"), QStringLiteral("[ANNEEETUELEVE]")},
              {QStringLiteral("Année d'études"), QStringLiteral("[ANNEEETUDE]")},
              {QStringLiteral("Implantation"), QStringLiteral("[IMPLANTATION]")},
              {QStringLiteral("Classe"), QStringLiteral("[CLASSEELEVE]")},
              {QStringLiteral("Sous-classe"), QStringLiteral("[SOUSCLASSEELEVE]")},
              {QStringLiteral("Interne / externe"), QStringLiteral("[IEELEVE]")},
              {QStringLiteral("CEFA"), QStringLiteral("[CEFA]")},
              {QStringLiteral("Grille horaire"), QStringLiteral("[GRILLEHORAIRE]")},
              {QStringLiteral("Cours philosophique"), QStringLiteral("[COURSPHILO]")},
              {QStringLiteral("Option"), QStringLiteral("[OPTION]"), true},
              {QStringLiteral("Langue moderne 1"), QStringLiteral("[OBSLM1]")},
              {QStringLiteral("Langue moderne 2"), QStringLiteral("[OBSLM2]")},
              {QStringLiteral("Langue moderne 3"), QStringLiteral("[OBSLM3]")}},
             3);
}

// Serves both responsables with one list. The number goes into the tag names, so the same suffix
// gives [RESP1NOM] or [RESP2NOM]. ConstruitDocumentOfficiel must pose a name for each suffix used
// here; profession and diploma get theirs from the blank list.
void DocInscriptionResponsable(TDocumentLayout &d, int n)
{
    const QString p = QStringLiteral("RESP%1").arg(n);
    // Builds one tag from the person's prefix and the suffix: for n = 2 the suffix "CP" gives
    // [RESP2CP].
    auto v = [&p](const char *nom) { return QStringLiteral("[%1%2]").arg(p, QLatin1String(nom)); };
    d.Heading(QStringLiteral("Responsable %1").arg(n));
    QList<TLayoutField> champs{
        {QStringLiteral("Nom"), v("NOM")},          {QStringLiteral("Prénom"), v("PRENOM")},
        {QStringLiteral("Qualité"), v("TYPE")},     {QStringLiteral("Rue"), v("ADRESSE")},
        {QStringLiteral("Numéro"), v("NUM")},       {QStringLiteral("Boîte"), v("BOITE")},
        {QStringLiteral("Code postal"), v("CP")},   {QStringLiteral("Localité"), v("LOCALITE")},
        {QStringLiteral("Pays"), v("PAYS")},        {QStringLiteral("Téléphone"), v("TEL")},
        {QStringLiteral("Téléphone 2"), v("TEL2")}, {QStringLiteral("Profession"), v("PROFESSION")},
        {QStringLiteral("Diplôme"), v("DIPLOME")},  {QStringLiteral("Courriel"), v("MAIL"), true}};
    // Only the first responsable has a posed civility, so the field is added for him alone. Index
    // 2 places it between the first name and the quality.
    if (n == 1)
        champs.insert(2, TLayoutField{QStringLiteral("Civilité"), v("CIVILITE")});
    d.Fields(champs, 4);
}

// The responsable or the adult pupil signs: the model gives an adult
// pupil as his own first responsable.
const QString kDocInscriptionSigneResponsable =
    QStringLiteral("Signature du responsable ou de l'élève majeur");

} // namespace

// Builds the built-in layout that belongs to a template name and returns it as JSON, unless
// SchoolOrBuiltInTemplate decides otherwise. textes is the number of text areas and matters only
// for DocEntete and the meal letter. The names compared here are those given by the builders and
// by ModeleDocumentOfficiel; a name that matches none still gives a layout, with a letterhead and
// the name as its title.
QByteArray ModeleDocumentInscription(const QString &nomModele, int textes)
{
    const QString donnees = QStringLiteral("MasterDataSet");
    const QString date = QStringLiteral("[LocaliteEcole], le [DateJour].");
    QByteArray modele;
    // Starts one page of the information notice, so the four parts share the title and the
    // letterhead. Part "2" is headed (2/4); the total is written into the title and would have to
    // change with the number of parts.
    auto notice = [&](const QString &partie) {
        TDocumentLayout d(nomModele,
                          QStringLiteral("Notice d'information sur le traitement des photos et des "
                                         "vidéos (%1/4)")
                              .arg(partie));
        d.Letter(donnees, DocInscriptionEntete(true));
        return d;
    };
    if (nomModele == QLatin1String("DocEntete")) {
        TDocumentLayout d(nomModele, QString());
        d.Letter(donnees, DocInscriptionEntete(false));
        // One area for each text, numbered from 0 as the streams are. With no text the page holds
        // only the letterhead.
        for (int i = 0; i < textes; ++i)
            d.RichText(i);
        modele = d.Json();
    } else if (nomModele == QLatin1String("DocRepasApprovisionement")) {
        TDocumentLayout d(nomModele, QStringLiteral("Approvisionnement du compte repas"));
        d.Letter(donnees, DocInscriptionEntete(false));
        // Reads the Responsable names, which are posed for pupils and for staff, so one recipient
        // block serves both kinds of letter.
        d.Recipient(
            {QStringLiteral("[PrenomResponsable] [NomResponsable]"), QStringLiteral("[AdresseResponsable]"),
             QStringLiteral("[CPResponsable] [LocaliteResponsable]"), QStringLiteral("[PaysResponsable]")});
        d.Paragraph(QStringLiteral("Élève : [Nom] [Prenom], classe [Classe], année scolaire [AnneeScolaire]"),
                    true);
        d.Detail(QStringLiteral("Domicile : [Adresse], [CodePostal] [Localite]"));
        // The user document (when the school uses one), then the letter's text.
        for (int i = 0; i < textes; ++i)
            d.RichText(i);
        d.Paragraph(QStringLiteral("Situation du compte repas au [DateJour] :"));
        d.Detail(QStringLiteral("Solde : [SoldeRepas]"));
        d.Detail(QStringLiteral("Découvert autorisé : [DecouvertAutorise]"));
        d.Detail(QStringLiteral("Seuil d'alerte : [SeuilAlerte]"));
        // The account and the reference each on a line of its own: a
        // reference broken across two lines is copied wrong by the banks.
        d.Paragraph(QStringLiteral("Le compte repas s'approvisionne par virement :"));
        d.Detail(QStringLiteral("Compte de l'école : [CompteBancaireEcole]"));
        d.Detail(QStringLiteral("Communication structurée : [CommunicationStructuree]"));
        d.DatePlace(date);
        d.Heading(QStringLiteral("Virement"));
        // The counts must equal those given to VariablesCaracteres when the letter is built: 6,
        // 16, 8 and three times 26. The last row has no such call, as it reads the characters of
        // the reference itself, posed for each person. Its 20 boxes follow from the printed form:
        // 3 plus signs, 3 digits, a slash, 4 digits, a slash, 5 digits and 3 plus signs.
        d.Boxes(QStringLiteral("Date d'exécution"), QStringLiteral("DATE"), 6);
        d.Boxes(QStringLiteral("Compte du bénéficiaire"), QStringLiteral("CB"), 16);
        d.Boxes(QStringLiteral("BIC du bénéficiaire"), QStringLiteral("BIC"), 8);
        d.Boxes(QStringLiteral("Nom du bénéficiaire"), QStringLiteral("NOM"), 26);
        d.Boxes(QStringLiteral("Adresse"), QStringLiteral("1ADRESSE"), 26);
        d.Boxes(QStringLiteral("Code postal et localité"), QStringLiteral("2ADRESSE"), 26);
        // "+++123/4567/89012+++"
        d.Boxes(QStringLiteral("Communication"), QStringLiteral("myCOMMUNICATION"), 20);
        modele = d.Json();
    } else if (nomModele == QLatin1String("FicheSignaletiquePage1")) {
        TDocumentLayout d(nomModele, QStringLiteral("Fiche signalétique"));
        d.Letter(donnees, DocInscriptionEntete(true));
        DocInscriptionEleve(d);
        DocInscriptionEtudes(d);
        d.Heading(QStringLiteral("Parcours antérieur"));
        // Only the name of the previous school can be filled by the program, and it is posed only
        // when known. The remaining tags of this block are in the blank list, so they print empty
        // for the school to complete.
        d.Fields({{QStringLiteral("Établissement précédent"), QStringLiteral("[ANCIENETABELEVE]"), true},
                  {QStringLiteral("FASE de l'établissement précédent"), QStringLiteral("[FASEANCIENETAB]")},
                  {QStringLiteral("Date d'intégration"), QStringLiteral("[DATEINTELEVE]")},
                  {QStringLiteral("FASE d'intégration"), QStringLiteral("[FASEINT]")},
                  {QStringLiteral("Intégration spécialisée"), QStringLiteral("[INTSPEELEVE]")},
                  {QStringLiteral("Type d'intégration"), QStringLiteral("[TYPEINT]")},
                  {QStringLiteral("Date de l'intégration"), QStringLiteral("[DATEINT]")},
                  {QStringLiteral("CEB"), QStringLiteral("[CEB]")},
                  {QStringLiteral("Année d'obtention"), QStringLiteral("[ANNEEOBT]")},
                  {QStringLiteral("Année scolaire d'obtention"), QStringLiteral("[ANNEESCOOBT]")},
                  {QStringLiteral("Issue du différencié"), QStringLiteral("[ISSUEDIFF]")},
                  {QStringLiteral("Année d'études du différencié"), QStringLiteral("[ANNEEETUDEDIFF]")},
                  {QStringLiteral("Exclusion"), QStringLiteral("[EXCLUSION]")},
                  {QStringLiteral("Date d'exclusion"), QStringLiteral("[DATEEXCLUSION]")}},
                 3);
        d.Heading(QStringLiteral("Parcours scolaire"));
        // Each tag pattern takes the row number in place of %1, so the first column reads
        // ANNEESCO1 to ANNEESCO8. The 8 at the end of the call has to agree with the loop in
        // DocInscriptionChampsVides, which gives all these cells an empty value.
        d.Grid({{QStringLiteral("Année scolaire"), QStringLiteral("[ANNEESCO%1]"), 22},
                {QStringLiteral("Grille"), QStringLiteral("[GRILLE%1]"), 16},
                {QStringLiteral("Classe"), QStringLiteral("[CLASSE%1]"), 14},
                {QStringLiteral("RM"), QStringLiteral("[RM%1]"), 11},
                {QStringLiteral("LM1"), QStringLiteral("[LM1_%1]"), 11},
                {QStringLiteral("LM2"), QStringLiteral("[LM2_%1]"), 11},
                {QStringLiteral("LM3"), QStringLiteral("[LM3_%1]"), 11},
                {QStringLiteral("OBS"), QStringLiteral("[OBS%1]"), 13},
                {QStringLiteral("OBG"), QStringLiteral("[OBG%1]"), 13},
                {QStringLiteral("Activité"), QStringLiteral("[ACT%1]"), 16},
                {QStringLiteral("Att. juin"), QStringLiteral("[ATTJUIN%1]"), 14},
                {QStringLiteral("Att. sept."), QStringLiteral("[ATTSEPT%1]"), 14},
                {QStringLiteral("Paraphe"), QStringLiteral("[PARAPH%1]"), 14}},
               8);
        modele = d.Json();
    } else if (nomModele == QLatin1String("FicheSignaletiquePage2")) {
        TDocumentLayout d(nomModele, QStringLiteral("Fiche signalétique (suite)"));
        d.Letter(donnees, DocInscriptionEntete(true));
        d.Paragraph(QStringLiteral("Élève : [NOMELEVE] [PRENOMELEVE], classe [CLASSEELEVE]"), true);
        DocInscriptionResponsable(d, 1);
        DocInscriptionResponsable(d, 2);
        d.Heading(QStringLiteral("Renseignements complémentaires"));
        // All the tags of this block and of the "Sortie" block below are in the blank list: the
        // page offers the lines and the school writes in them. To print a stored value here, pose
        // it in ConstruitDocumentOfficiel and take its name out of that list.
        d.Fields({{QStringLiteral("Transport"), QStringLiteral("[TRANSPORT]")},
                  {QStringLiteral("Société de transport"), QStringLiteral("[SOCTRANSPORT]")},
                  {QStringLiteral("Repas"), QStringLiteral("[REPAS]")},
                  {QStringLiteral("Date de l'attestation"), QStringLiteral("[DATEATT]")},
                  {QStringLiteral("Année de l'attestation"), QStringLiteral("[ANNEEATT]")},
                  {QStringLiteral("Langue moderne"), QStringLiteral("[LM]")},
                  {QStringLiteral("Exemption de langue"), QStringLiteral("[EXEMPTELM]")},
                  {QStringLiteral("Raison"), QStringLiteral("[RAISON]")},
                  {QStringLiteral("Type"), QStringLiteral("[TYPE]")},
                  {QStringLiteral("OBS"), QStringLiteral("[OBS]")},
                  {QStringLiteral("OBG"), QStringLiteral("[OBG]")},
                  {QStringLiteral("OBG LM1"), QStringLiteral("[OBGLM1]")},
                  {QStringLiteral("OBG LM2"), QStringLiteral("[OBGLM2]")},
                  {QStringLiteral("OBG LM3"), QStringLiteral("[OBGLM3]")},
                  {QStringLiteral("Motif (élève libre)"), QStringLiteral("[MOTIFLIBRE]")},
                  {QStringLiteral("ESI"), QStringLiteral("[ESI]")},
                  {QStringLiteral("Échange autorisé"), QStringLiteral("[ECHANGEAUT]")},
                  {QStringLiteral("Inscription tardive"), QStringLiteral("[INSCTARDIVE]")},
                  {QStringLiteral("Arrivée dans l'établissement"), QStringLiteral("[DATEARRIVEETAB]")},
                  {QStringLiteral("Demande de dérogation"), QStringLiteral("[DATEDEMDEROG]")},
                  {QStringLiteral("Octroi de la dérogation"), QStringLiteral("[DATEOCTDEROG]")},
                  {QStringLiteral("Date de dérogation"), QStringLiteral("[DATEDEROG]")},
                  {QStringLiteral("Équivalence"), QStringLiteral("[EQUIVALENCE]")},
                  {QStringLiteral("Droit d'inscription"), QStringLiteral("[DROITINSC]")}},
                 4);
        d.Heading(QStringLiteral("Sortie"));
        d.Fields({{QStringLiteral("Date de sortie"), QStringLiteral("[DATESORTIE]")},
                  {QStringLiteral("Indicateur de sortie"), QStringLiteral("[INDICSORTIE]")},
                  {QStringLiteral("Conseil de classe"), QStringLiteral("[DATECDC]")},
                  {QStringLiteral("Recommandation"), QStringLiteral("[DATERECOM]")},
                  {QStringLiteral("Motif du départ"), QStringLiteral("[MOTIFDEPART]")},
                  {QStringLiteral("Nouvel établissement"), QStringLiteral("[NOUVETAB]")},
                  {QStringLiteral("FASE du nouvel établissement"), QStringLiteral("[NOUVETABFASE]")}},
                 4);
        d.Detail(QStringLiteral("Centre PMS : [AdressePMS], [CPPMS] [LocalitePMS]"),
                 QStringLiteral("[AdressePMS]"));
        // The inner tags are filled first and form the name of the outer one. An adult girl has
        // IsMajeur 1 and SEXEELEVE F, which gives Salutation1F and prints "Mademoiselle". A minor
        // gives Salutation0 with or without a letter, and all three print "Monsieur ou Madame", as
        // the sheet then speaks to the parents.
        d.Paragraph(
            QStringLiteral("[Salutation[IsMajeur][SEXEELEVE]], nous vous remercions de vérifier ces "
                           "renseignements, de les compléter si nécessaire et de signer cette fiche."));
        d.DatePlace(date);
        d.Signatures(
            {{QStringLiteral("Signature du responsable 1"), QStringLiteral("[RESP1PRENOM] [RESP1NOM]")},
             {QStringLiteral("Signature du responsable 2"), QStringLiteral("[RESP2PRENOM] [RESP2NOM]")},
             {QStringLiteral("Signature de l'élève"), QStringLiteral("[PRENOMELEVE] [NOMELEVE]")}});
        modele = d.Json();
    } else if (nomModele == QLatin1String("FicheSignaletiqueIRF")) {
        // The single sheet that stands in for both pages of the other one. It takes the enrolment
        // block and the first responsable from the shared helpers, and writes its own shorter
        // pupil block.
        TDocumentLayout d(nomModele, QStringLiteral("BULLETIN D'INSCRIPTION"));
        d.Letter(donnees, DocInscriptionEntete(true));
        d.Heading(QStringLiteral("Élève"));
        d.Fields({{QStringLiteral("Nom"), QStringLiteral("[NOMELEVE]")},
                  {QStringLiteral("Prénom"), QStringLiteral("[PRENOMELEVE]")},
                  {QStringLiteral("Sexe"), QStringLiteral("[SEXEELEVE]")},
                  {QStringLiteral("Date de naissance"), QStringLiteral("[DATENAIELEVE]")},
                  {QStringLiteral("Lieu de naissance"), QStringLiteral("[LIEUNAIELEVE]")},
                  {QStringLiteral("Pays de naissance"), QStringLiteral("[PAYSNAIELEVE]")},
                  {QStringLiteral("Nationalité"), QStringLiteral("[NATIONALITE]")},
                  {QStringLiteral("Registre national"), QStringLiteral("[REGNATIONAL]")},
                  {QStringLiteral("Rue"), QStringLiteral("[RUE]")},
                  {QStringLiteral("Numéro"), QStringLiteral("[NIM]")},
                  {QStringLiteral("Code postal"), QStringLiteral("[CP]")},
                  {QStringLiteral("Localité"), QStringLiteral("[LOCALITE]")},
                  {QStringLiteral("Pays"), QStringLiteral("[PAYS]")}},
                 3);
        DocInscriptionEtudes(d);
        d.Fields({{QStringLiteral("Établissement précédent"), QStringLiteral("[ANCIENETABELEVE]"), true}}, 1);
        DocInscriptionResponsable(d, 1);
        d.Heading(QStringLiteral("Responsable 2"));
        // Written out here and not through DocInscriptionResponsable, to save room: street, number
        // and box share one field, as do the postal code and locality and the two telephone
        // numbers. Profession and diploma are left out.
        d.Fields({{QStringLiteral("Nom"), QStringLiteral("[RESP2NOM]")},
                  {QStringLiteral("Prénom"), QStringLiteral("[RESP2PRENOM]")},
                  {QStringLiteral("Qualité"), QStringLiteral("[RESP2TYPE]")},
                  {QStringLiteral("Adresse"), QStringLiteral("[RESP2ADRESSE] [RESP2NUM] [RESP2BOITE]")},
                  {QStringLiteral("Localité"), QStringLiteral("[RESP2CP] [RESP2LOCALITE]")},
                  {QStringLiteral("Pays"), QStringLiteral("[RESP2PAYS]")},
                  {QStringLiteral("Téléphone"), QStringLiteral("[RESP2TEL] [RESP2TEL2]")},
                  {QStringLiteral("Courriel"), QStringLiteral("[RESP2MAIL]"), true}},
                 3);
        d.DatePlace(date);
        d.Signatures(
            {{QStringLiteral("Signature du responsable"), QStringLiteral("[RESP1PRENOM] [RESP1NOM]")},
             {QStringLiteral("Signature de l'élève"), QStringLiteral("[PRENOMELEVE] [NOMELEVE]")}});
        modele = d.Json();
    } else if (nomModele == QLatin1String("ChoixLangue")) {
        TDocumentLayout d(nomModele, QStringLiteral("1 COURS DE LANGUES MODERNES"));
        d.Letter(donnees, DocInscriptionEntete(true));
        d.Paragraph(QStringLiteral("Élève : [NOMELEVE] [PRENOMELEVE], classe [CLASSEELEVE], [ANNEEETUDE]"),
                    true);
        d.Paragraph(QStringLiteral("Les langues modernes choisies pour l'élève, par ordre de préférence :"));
        // The three tags hold the language codes of the study record, posed under the names OBSLM1
        // to OBSLM3. They print as stored, without being turned into language names by this code.
        d.Detail(QStringLiteral("Première langue : [OBSLM1]"));
        d.Detail(QStringLiteral("Deuxième langue : [OBSLM2]"));
        d.Detail(QStringLiteral("Troisième langue : [OBSLM3]"));
        d.DatePlace(date);
        d.Signatures({{kDocInscriptionSigneResponsable, QStringLiteral("[RESP1PRENOM] [RESP1NOM]")}});
        modele = d.Json();
    } else if (nomModele == QLatin1String("DroitImage")) {
        TDocumentLayout d(nomModele, QStringLiteral("Droit à l'image"));
        d.Letter(donnees, DocInscriptionEntete(true));
        d.Paragraph(QStringLiteral("Élève : [NOMELEVE] [PRENOMELEVE], classe [CLASSEELEVE]"), true);
        d.Paragraph(QStringLiteral("Les réponses données pour l'élève :"));
        // The second argument is the bare name of a value, without the brackets a tag needs. It
        // must be spelled exactly as posed in ConstruitDocumentOfficiel, where it holds "1", "0"
        // or an empty text; the marks themselves come from the choice variables added to the same
        // document.
        d.Choice(QStringLiteral("Prise de photos individuelles"), QStringLiteral("PhotoIndividuel"));
        d.Choice(QStringLiteral("Prise de photos de groupe"), QStringLiteral("PhotoGroupe"));
        d.Choice(QStringLiteral("Publication sur le site Internet et la page Facebook de l'école"),
                 QStringLiteral("Internet"));
        d.Choice(QStringLiteral("Publication sur papier (journal, brochures de l'école)"),
                 QStringLiteral("Papier"));
        d.Choice(QStringLiteral("Utilisation lors des portes ouvertes"), QStringLiteral("Po"));
        d.Choice(QStringLiteral("Prise de photos par la presse"), QStringLiteral("Presse"));
        d.DatePlace(date);
        d.Signatures({{kDocInscriptionSigneResponsable, QStringLiteral("[RESP1PRENOM] [RESP1NOM]")}});
        modele = d.Json();
    } else if (nomModele == QLatin1String("DroitImageDoc1")) {
        // The covering letter of the image rights set. It refers by title to the consent form and
        // to the attached notice, so changing the form's title means changing this text too. It
        // ends with the management's signature, whereas the form is signed by the responsable or
        // the adult pupil.
        TDocumentLayout d(nomModele, QStringLiteral("Consentement pour les photos et les vidéos"));
        d.Letter(donnees, DocInscriptionEntete(true));
        d.Paragraph(QStringLiteral("Chers élèves, chers parents,"));
        d.Paragraph(
            QStringLiteral("Au cours de l'année scolaire, l'école [NomEcole] prend des photos et des "
                           "vidéos des élèves lors de ses activités. Elle peut les publier sur son site "
                           "Internet, sur sa page Facebook ou sur papier."));
        d.Detail(QStringLiteral("Site Internet : [SiteInternet]"), QStringLiteral("[SiteInternet]"));
        d.Detail(QStringLiteral("Page Facebook : [PageFacebook]"), QStringLiteral("[PageFacebook]"));
        d.Paragraph(
            QStringLiteral("L'école ne prend et n'utilise ces images qu'avec votre consentement. Nous vous "
                           "demandons de compléter et de signer la fiche « Droit à l'image » de "
                           "[PRENOMELEVE] [NOMELEVE] et de nous la rendre."));
        d.Paragraph(
            QStringLiteral("Vous pouvez retirer votre consentement à tout moment en écrivant à l'école."));
        d.Detail(QStringLiteral("Courriel : [MailEcole]"), QStringLiteral("[MailEcole]"));
        d.Paragraph(
            QStringLiteral("La notice d'information jointe explique comment l'école traite ces images et "
                           "quels sont vos droits."));
        d.DatePlace(date);
        d.Signatures({{QStringLiteral("La direction"), QStringLiteral("[NomEcole]")}});
        modele = d.Json();
    } else if (nomModele == QLatin1String("DroitImageDoc2A")) {
        // The number passed is only printed in the title. That 2A to 2D appear as parts 1 to 4 in
        // sequence comes from the order in which ConstruitLotInscription lists them.
        TDocumentLayout d = notice(QStringLiteral("1"));
        d.Heading(QStringLiteral("Responsable du traitement"));
        d.Paragraph(QStringLiteral("Le responsable du traitement des photos et des vidéos est l'école :"));
        d.Detail(QStringLiteral("[NomEcole]"));
        d.Detail(QStringLiteral("[AdresseEcole], [CPEcole] [LocaliteEcole]"));
        d.Detail(QStringLiteral("Téléphone : [TelephoneEcole]"));
        d.Detail(QStringLiteral("Courriel : [MailEcole]"), QStringLiteral("[MailEcole]"));
        d.Heading(QStringLiteral("Finalités"));
        d.Paragraph(
            QStringLiteral("Les photos et les vidéos sont prises pour illustrer la vie et les activités de "
                           "l'école, pour les documents d'identification de l'élève (carte d'étudiant, "
                           "listes de classe) et pour informer les familles et le public des projets de "
                           "l'école."));
        modele = d.Json();
    } else if (nomModele == QLatin1String("DroitImageDoc2B")) {
        TDocumentLayout d = notice(QStringLiteral("2"));
        d.Heading(QStringLiteral("Qui peut accéder aux images"));
        d.Paragraph(
            QStringLiteral("Seuls les membres du personnel de l'école chargés de ces activités accèdent aux "
                           "images. Elles sont conservées sur les équipements de l'école."));
        d.Heading(QStringLiteral("Communication à des tiers"));
        d.Paragraph(
            QStringLiteral("Avec votre consentement, les images peuvent être publiées sur le site Internet "
                           "de l'école et sur sa page Facebook :"));
        d.Detail(QStringLiteral("Site Internet : [SiteInternet]"), QStringLiteral("[SiteInternet]"));
        d.Detail(QStringLiteral("Page Facebook : [PageFacebook]"), QStringLiteral("[PageFacebook]"));
        d.Paragraph(QStringLiteral("Elles ne sont ni vendues ni communiquées à d'autres fins."));
        modele = d.Json();
    } else if (nomModele == QLatin1String("DroitImageDoc2C")) {
        TDocumentLayout d = notice(QStringLiteral("3"));
        d.Heading(QStringLiteral("Vos droits"));
        d.Paragraph(
            QStringLiteral("Vous pouvez à tout moment demander l'accès aux images, leur rectification ou "
                           "leur effacement, vous opposer à leur utilisation et retirer votre "
                           "consentement ; le retrait ne remet pas en cause ce qui a été fait "
                           "auparavant."));
        d.Paragraph(
            QStringLiteral("Vous pouvez introduire une plainte auprès de l'Autorité de protection des "
                           "données, rue de la Presse 35, 1000 Bruxelles (contact@apd-gba.be)."));
        modele = d.Json();
    } else if (nomModele == QLatin1String("DroitImageDoc2D")) {
        TDocumentLayout d = notice(QStringLiteral("4"));
        d.Heading(QStringLiteral("Informations complémentaires et contacts"));
        d.Paragraph(
            QStringLiteral("Pour toute question ou pour exercer vos droits, adressez-vous à l'école, qui "
                           "transmet au délégué à la protection des données de son pouvoir organisateur "
                           "ce qui le concerne :"));
        d.Detail(QStringLiteral("[NomEcole]"));
        d.Detail(QStringLiteral("[AdresseEcole], [CPEcole] [LocaliteEcole]"));
        d.Detail(QStringLiteral("Téléphone : [TelephoneEcole]"));
        d.Detail(QStringLiteral("Courriel : [MailEcole]"), QStringLiteral("[MailEcole]"));
        d.Detail(QStringLiteral("Site Internet : [SiteInternet]"), QStringLiteral("[SiteInternet]"));
        modele = d.Json();
    } else {
        // Reached for a name without a built-in layout, including the empty name
        // ModeleDocumentOfficiel gives for a number outside its list. The letterhead is the short
        // one, since nothing shows that such a document carries the school's mail.
        TDocumentLayout d(nomModele, nomModele);
        d.Letter(donnees, DocInscriptionEntete(false));
        modele = d.Json();
    }
    // The built-in layout is complete by now and goes along with the name, so this last call can
    // choose between it and a template of the school. A school's own template has to use the same
    // tag names, because the posed values do not depend on which layout is used.
    return SchoolOrBuiltInTemplate(nomModele, modele);
}

bool ApercuCarteInscription(QWidget *panneau, const TDonneesInscription &donnees, TEtatPreInscription &etat)
{
    // A pupil not yet stored has no card values: the page keeps its text.
    TEleve *eleve = etat.Eleve;
    if (!panneau || !eleve)
        return false;
    // One card at a time.
    delete panneau->findChild<QFrame *>(QStringLiteral("panCarte"), Qt::FindDirectChildrenOnly);
    // The photo taken for the card in the wizard comes first; the pupil's stored photo is loaded
    // only when there is none. Both may be absent, and the card is then built with a null image.
    QImage photo = donnees.Eleve.PhotoCarte;
    if (photo.isNull())
        eleve->GetPhoto(photo);
    const bool fondamental = eleve->IsClasseFondamentale();
    QImage fond;
    DataModule1->LoadSchoolImage(fondamental ? 4 : 1, fond);
    auto *hote = new QFrame(panneau);
    // The name is what the next call searches for to remove this card, so the two texts must stay
    // equal. The search looks only at direct children, and the frame is created directly under
    // panneau, which also owns it.
    hote->setObjectName(QStringLiteral("panCarte"));
    TCarte carte(hote, 0, 0, photo, fond, fondamental);
    if (!carte.IsValid) {
        // Deletes the frame at once, so the page is not left with an empty panel. The card shown
        // before has already been removed by then, and false tells the caller that there is
        // nothing to show.
        delete hote;
        return false;
    }
    // The frame is three times the card's own width and height and starts at the panel's top left
    // corner.
    hote->setGeometry(0, 0, carte.CardWidth * 3, carte.CardHeight * 3);
    const TCardSettings reglages = ReadCardSettings(*DataModule1->DBItm);
    // The border is drawn for each card format except format 1. The settings are read from the
    // database at each call, so a changed format shows the next time the page is displayed.
    carte.ShowBorder(reglages.formatCarte != 1);
    carte.ShowStudent(*eleve, reglages.couleurSortie);
    hote->show();
    return true;
}

// Registers two hooks: the card page calls ApercuCarteInscription for its preview, and the wizard
// calls the lambda to print. Both are set on the classes and not on one window, so this has to run
// before a wizard needs them, and once is enough.
void InstallDocumentsInscription()
{
    TPagePreInscriptionCarte::SetApercuCarte(&ApercuCarteInscription);
    TFrmAssistantPreInscription::SetImpression([](TFrmAssistantPreInscription &wizard, int eleveId) {
        // The pupil is looked up by id in the wizard's working school, which may be null. Without
        // the school or the pupil nothing is printed and no message appears.
        TEcole *ecole = wizard.Etat().EcoleTravail;
        TEleve *eleve = ecole ? ecole->GetEleveById(eleveId) : nullptr;
        if (!eleve)
            return;
        // The result is left unused on purpose of the flow below: the card is offered whenever it
        // was ticked, even if the document bundle was empty, failed or was closed. The documents
        // come first because their preview must end before the card's printer choice opens.
        ImprimeDocumentsInscription(*eleve, *ecole, ChoixDocumentsPreInscription(wizard));
        if (wizard.Donnees().ImprimerCarte)
            ImprimeCarteInscription(&wizard, *eleve, *ecole);
    });
}
