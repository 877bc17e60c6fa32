/*
 * Produces the two printouts of a pupil's follow-up: the history of actions and the protocol of
 * reasonable arrangements. OffreImpressionSuivi announces both by name to the application's
 * windows, and ImprimeRapportSuivi prints one of them by its index in that list. Either way a tree
 * is filled with "name=value" records, a JSON template is bound to it through TRapport, and the
 * page-wide values go in as report variables. The history uses one pupil record with a child per
 * action; the protocol uses a single flat record and a chain of child bands. Field names in the
 * templates and in the filling functions have to agree.
 */
#include "discipline/ui/RapportsSuiviImpression.h"

#include "core/GlobalRecords.h"
#include "core/GridCodes.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "discipline/Class_InfosApprentissage.h"
#include "discipline/Classe_SuiviEleve.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/TemplateJson.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QTreeWidget>

namespace {

constexpr double kSuiviLargeur = 523; // A4 portrait inside margins of 36

// Frame and stretch exclude each other: a memo without a frame grows with its text, while a framed
// one keeps its height, so the column headings stay level with one another.
QJsonObject SuiviMemo(const QString &nom, const QString &texte, double x, double y, double largeur,
                      double hauteur = 16, bool gras = false, int taille = 10,
                      const QString &cadre = QString())
{
    TJsonMemo m(texte, x, y, largeur, hauteur);
    m.Name(nom).Font(taille, gras).WordWrap(true).Stretch(cadre.isEmpty());
    if (!cadre.isEmpty())
        m.Frame(cadre, 1);
    return m;
}

// A partner block of the protocol: a heading and its six lines, printed only
// when `condition` (one of its values) is filled.
QJsonObject ProtocoleBlocPartenaire(const QString &p, const QString &titre, const QString &condition,
                                    const QString &suivante, bool direction)
{
    // The suffix p is added to every view and field name, which lets the same layout serve five
    // partners: "Nom" with "Medical" gives the view NomMedical printing [NomMedical]. These names
    // have to be found in the record, where ValeursEleveProtocole supplies none of them.
    QJsonArray vues{SuiviMemo(QStringLiteral("Titre") + p, titre, 0, 4, kSuiviLargeur, 16, true)};
    const QList<QPair<QString, QString>> lignes = {
        {QStringLiteral("Nom"), QStringLiteral("Dénomination : ")},
        {QStringLiteral("Adresse"), QStringLiteral("Adresse : ")},
        {QStringLiteral("Tel"), QStringLiteral("Téléphone : ")},
        {QStringLiteral("Fax"), QStringLiteral("Fax : ")},
        {QStringLiteral("Email"), QStringLiteral("E-mail : ")},
        {QStringLiteral("Contact"), QStringLiteral("Personne de contact : ")},
    };
    // y runs down the block and ends as its height. Six lines of 16 from 22 bring it to 118, and
    // the management line, when asked for, to 134; the 6 added below make the band 124 or 140
    // high.
    double y = 22;
    for (const auto &[nom, libelle] : lignes) {
        vues << SuiviMemo(nom + p, libelle + QLatin1Char('[') + nom + p + QLatin1Char(']'), 12, y,
                          kSuiviLargeur - 12);
        y += 16;
    }
    if (direction) {
        vues << SuiviMemo(QStringLiteral("Direction") + p,
                          QStringLiteral("Directeur(trice) ou son représentant : [Direction") + p +
                              QLatin1Char(']'),
                          12, y, kSuiviLargeur - 12);
        y += 16;
    }
    // The condition is a field of the same partner: "Nom" with "Medical" tests [NomMedical], and
    // "Contact" with "Aviq" tests [ContactAviq].
    QJsonObject bande = JsonBand(QStringLiteral("child"), QStringLiteral("Partenaire") + p, QString(), y + 6,
                                 vues, QLatin1Char('[') + condition + p + QLatin1Char(']'));
    // Names the band that follows this one in the chain. It has to be the exact name of another
    // band, which for a partner is "Partenaire" plus its suffix.
    bande.insert(QStringLiteral("child"), suivante);
    return bande;
}

QString ProtocoleDate(const TDateTime &date)
{
    // Qt gives an empty string for an invalid date, so such a date prints as a blank.
    return date.ToDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

QByteArray ModeleRapportSuivi()
{
    const QString tout = QStringLiteral("all");
    // The column headings sit at the bottom of the pupil's band, so they come just above that
    // pupil's rows. The rows repeat their x and width: 80, 150 and 293, which add up to the page
    // width of 523. Changing one column means changing both bands and keeping that sum.
    const QJsonArray bandes{
        JsonBand(
            QStringLiteral("pageHeader"), QStringLiteral("EnTete"), QString(), 78,
            {SuiviMemo(QStringLiteral("NomEcole"), QStringLiteral("[NomEcole]"), 0, 0, 340, 18, true, 12),
             SuiviMemo(QStringLiteral("Annee"), QStringLiteral("Année Scolaire [AnneeScolaire]"), 340, 0,
                       183),
             SuiviMemo(QStringLiteral("Titre"), QStringLiteral("[Titre]"), 0, 26, kSuiviLargeur, 24, true,
                       16),
             SuiviMemo(QStringLiteral("Edition"), QStringLiteral("Edition du [DateJour]"), 0, 54,
                       kSuiviLargeur)}),
        JsonBand(
            QStringLiteral("masterData"), QStringLiteral("Eleve"), QStringLiteral("MasterDataSet"), 84,
            {SuiviMemo(QStringLiteral("NomEleve"), QStringLiteral("[NomEleve]"), 0, 0, kSuiviLargeur, 18,
                       true, 12),
             SuiviMemo(QStringLiteral("Naissance"), QStringLiteral("[Ne] le [DateNaissance]  ([Age] ans)"), 0,
                       20, kSuiviLargeur),
             SuiviMemo(QStringLiteral("Classe"), QStringLiteral("Classe : [Classe]"), 0, 38, kSuiviLargeur),
             SuiviMemo(QStringLiteral("ColDate"), QStringLiteral("Date"), 0, 64, 80, 18, true, 10, tout),
             SuiviMemo(QStringLiteral("ColAction"), QStringLiteral("Action"), 80, 64, 150, 18, true, 10,
                       tout),
             SuiviMemo(QStringLiteral("ColDetail"), QStringLiteral("Détail"), 230, 64, 293, 18, true, 10,
                       tout)}),
        JsonBand(
            QStringLiteral("detailData"), QStringLiteral("Ligne"), QStringLiteral("DetailDataSet"), 18,
            {SuiviMemo(QStringLiteral("Date"), QStringLiteral("[Date]"), 0, 0, 80, 18, false, 9),
             SuiviMemo(QStringLiteral("Action"), QStringLiteral("[Action]"), 80, 0, 150, 18, false, 9),
             SuiviMemo(QStringLiteral("Detail"), QStringLiteral("[Detail]"), 230, 0, 293, 18, false, 9)}),
        JsonBand(QStringLiteral("pageFooter"), QStringLiteral("Pied"), QString(), 20,
                 {SuiviMemo(QStringLiteral("Page"), QStringLiteral("Page [PAGE#] / [TOTALPAGES]"), 400, 2,
                            123, 16, false, 8)}),
    };
    return JsonA4Template(QStringLiteral("SuiviScolaire"), QStringLiteral("Suivi scolaire"), bandes);
}

void RemplitArbreHistoriqueSuivi(QTreeWidget *arbre, const TEleve &eleve,
                                 const QList<TLigneHistoriqueSuivi> &lignes)
{
    // The pupil is the root item and the actions are its children; the template reads them as its
    // master and detail data. Clearing first keeps a reused tree from printing the previous pupil
    // as well.
    arbre->clear();
    const QString nom = eleve.GetNomPrenom();
    // Cut to its first letter because the choice between "Née" and "Né" below compares it with
    // "F". Any other letter, or no letter at all, gives "Né".
    const QString sexe = eleve.GetInfo().SEXE_TYPE.left(1);
    // The returned item is kept as the parent of the action rows. A pupil without a class gets a
    // blank Classe field rather than a missing one.
    QTreeWidgetItem *racine = AddReportItem(
        arbre, nullptr, nom,
        {QStringLiteral("NomEleve=") + nom,
         QStringLiteral("Classe=") + (eleve.Classe ? eleve.Classe->GetLibelle() : QString()),
         QStringLiteral("DateNaissance=") +
             eleve.NAISSANCE_DATE.ToDateTime().date().toString(QStringLiteral("dd/MM/yyyy")),
         QStringLiteral("Sexe=") + sexe, QStringLiteral("Age=") + QString::number(eleve.GetAge()),
         // "Née" or "Né" by the sex code ("My" names are the engine's own).
         QStringLiteral("Ne=") +
             (sexe == QLatin1String("F") ? QStringLiteral("Née") : QStringLiteral("Né"))});
    // Each row is named by the action's Id, and its three fields are the ones the detail band
    // prints. With no action the pupil's record stands alone, without children.
    for (const TLigneHistoriqueSuivi &l : lignes)
        AddReportItem(arbre, racine, l.Id,
                      {QStringLiteral("Date=") + l.Date, QStringLiteral("Action=") + l.Action,
                       QStringLiteral("Detail=") + l.Detail});
}

std::unique_ptr<TRapport> ConstruitRapportSuivi(QTreeWidget *arbre, const TEleve &eleve,
                                                const QList<TLigneHistoriqueSuivi> &lignes,
                                                const QStringList &variables)
{
    // The history heading, the school's name and year and the edition date are not in this tree:
    // [Titre], [NomEcole], [AnneeScolaire] and [DateJour] have to come from variables.
    RemplitArbreHistoriqueSuivi(arbre, eleve, lignes);
    auto rapport = std::make_unique<TRapport>(QStringLiteral("Suivi scolaire"), ModeleRapportSuivi(), arbre);
    rapport->SetVariables(variables);
    return rapport;
}

QByteArray ModeleProtocoleSuivi()
{
    const double l = kSuiviLargeur;
    // Two shapes for the form's lines: section is a bold heading at the left edge, ligne a plain
    // line indented by 12 and narrowed by as much, so that both end at the same right edge.
    const auto section = [](const QString &nom, const QString &texte, double y) -> QJsonObject {
        return SuiviMemo(nom, texte, 0, y, kSuiviLargeur, 18, true, 11);
    };
    const auto ligne = [](const QString &nom, const QString &texte, double y) -> QJsonObject {
        return SuiviMemo(nom, texte, 12, y, kSuiviLargeur - 12);
    };
    // One master band starts the form and the others hang from it by name: Eleve, Ecole, the five
    // partners from PartenaireMedical to PartenairePhare, then Accord and Signature. Adding or
    // removing a band means mending the "child" name of the one before it.
    QJsonObject eleve = JsonBand(
        QStringLiteral("masterData"), QStringLiteral("Eleve"), QStringLiteral("MasterDataSet"), 262,
        {section(QStringLiteral("Section1"), QStringLiteral("1.  IDENTIFICATION DU JEUNE CONCERNÉ"), 0),
         ligne(QStringLiteral("NomEleve"), QStringLiteral("Nom et prénom : [NomEleve]"), 22),
         ligne(QStringLiteral("DateNaissance"), QStringLiteral("Date de naissance : [DateNaissance]"), 38),
         ligne(QStringLiteral("Niveau"), QStringLiteral("Niveau : Enseignement secondaire ordinaire"), 54),
         ligne(QStringLiteral("AnneeEtude"), QStringLiteral("Année d'étude : [AnneeEtude]  ([ClasseEleve])"),
               70),
         SuiviMemo(QStringLiteral("TitreResponsable"), QStringLiteral("Représentants légaux"), 0, 90, l, 16,
                   true),
         ligne(QStringLiteral("NomResponsable"), QStringLiteral("Nom : [NomResponsable]"), 108),
         ligne(QStringLiteral("QualiteResponsable"), QStringLiteral("Qualité : [QualiteResponsable]"), 124),
         ligne(QStringLiteral("AdresseResponsable"), QStringLiteral("Adresse : [AdresseResponsable]"), 140),
         ligne(QStringLiteral("TelResponsable"), QStringLiteral("Téléphone : [TelResponsable]"), 156),
         section(QStringLiteral("Section2"), QStringLiteral("2.  IDENTIFICATION DES PARTENAIRES"), 180),
         SuiviMemo(QStringLiteral("TitreEcole"), QStringLiteral("L'école"), 0, 200, l, 16, true),
         ligne(QStringLiteral("NomEcoleOfficiel"), QStringLiteral("Nom : [NomEcoleOfficiel]"), 216),
         ligne(QStringLiteral("AdresseEcole"), QStringLiteral("Adresse : [AdresseEcole]"), 232),
         ligne(QStringLiteral("TelEcole"), QStringLiteral("Téléphone : [TelEcole]"), 248)});
    // The link is inserted before the object goes into bandes: the array takes a copy, so a later
    // insert would not reach the template.
    eleve.insert(QStringLiteral("child"), QStringLiteral("Ecole"));
    QJsonObject ecole =
        JsonBand(QStringLiteral("child"), QStringLiteral("Ecole"), QString(), 52,
                 {ligne(QStringLiteral("DirectionEcole"), QStringLiteral("Direction : [DirectionEcole]"), 0),
                  ligne(QStringLiteral("FaseEcole"), QStringLiteral("FASE : [FaseEcole]"), 16),
                  ligne(QStringLiteral("NiveauEcole"), QStringLiteral("Niveau : Secondaire"), 32)});
    ecole.insert(QStringLiteral("child"), QStringLiteral("PartenaireMedical"));
    // Section3 is at 8 and Section4 at 50, which leaves an open space under the partnership
    // heading. The arrangements come last in the band, so nothing inside it stands below the text
    // that may grow.
    QJsonObject fin =
        JsonBand(QStringLiteral("child"), QStringLiteral("Accord"), QString(), 92,
                 {section(QStringLiteral("Section3"), QStringLiteral("3.  ACCORD DE PARTENARIAT AVEC :"), 8),
                  section(QStringLiteral("Section4"),
                          QStringLiteral("4.  MODALITÉS ET LIMITES DES AMÉNAGEMENTS RAISONNABLES."), 50),
                  SuiviMemo(QStringLiteral("Modalite"), QStringLiteral("[Modalite]"), 0, 72, l)});
    // The arrangements grow with their text: the signatures follow in a band
    // of their own.
    fin.insert(QStringLiteral("child"), QStringLiteral("Signature"));
    const QJsonObject signature =
        JsonBand(QStringLiteral("child"), QStringLiteral("Signature"), QString(), 60,
                 {SuiviMemo(QStringLiteral("DateSignature"), QStringLiteral("Date :"), 0, 10, l),
                  SuiviMemo(QStringLiteral("Signatures"),
                            QStringLiteral("Signatures des parents, de la direction et des partenaires :"), 0,
                            30, l)});
    // The logo takes the first 110 units of the header and the titles start at 120 with a width of
    // 403, ending at the page width of 523. The order of the partner calls follows the chain of
    // names each one passes as suivante.
    const QJsonArray bandes{
        JsonBand(
            QStringLiteral("pageHeader"), QStringLiteral("EnTete"), QString(), 96,
            {QJsonObject{{QStringLiteral("type"), QStringLiteral("picture")},
                         {QStringLiteral("name"), QStringLiteral("MyLogo")},
                         {QStringLiteral("x"), 0},
                         {QStringLiteral("y"), 0},
                         {QStringLiteral("width"), 110},
                         {QStringLiteral("height"), 80}},
             SuiviMemo(QStringLiteral("Titre1"), QStringLiteral("PROTOCOLE FIXANT LES MODALITÉS ET"), 120, 0,
                       403, 18, true, 11),
             SuiviMemo(QStringLiteral("Titre2"), QStringLiteral("LES LIMITES DES AMÉNAGEMENTS RAISONNABLES"),
                       120, 18, 403, 18, true, 11),
             SuiviMemo(QStringLiteral("NomEcole"), QStringLiteral("[NomEcole]"), 120, 42, 403),
             SuiviMemo(QStringLiteral("Page"), QStringLiteral("Page  [PAGE#] / [TOTALPAGES]"), 120, 62, 403,
                       16, false, 8)}),
        eleve,
        ecole,
        ProtocoleBlocPartenaire(QStringLiteral("Medical"), QStringLiteral("Partenaire médical"),
                                QStringLiteral("Nom"), QStringLiteral("PartenaireParaMedical"), false),
        ProtocoleBlocPartenaire(QStringLiteral("ParaMedical"), QStringLiteral("Partenaire paramédical"),
                                QStringLiteral("Nom"), QStringLiteral("PartenairePsychoMedical"), false),
        ProtocoleBlocPartenaire(QStringLiteral("PsychoMedical"),
                                QStringLiteral("Partenaire psycho-médico-social"), QStringLiteral("Nom"),
                                QStringLiteral("PartenaireAviq"), false),
        ProtocoleBlocPartenaire(QStringLiteral("Aviq"), QStringLiteral("AVIQ"), QStringLiteral("Contact"),
                                QStringLiteral("PartenairePhare"), true),
        ProtocoleBlocPartenaire(QStringLiteral("Phare"), QStringLiteral("Service PHARE"),
                                QStringLiteral("Contact"), QStringLiteral("Accord"), true),
        fin,
        signature,
    };
    return JsonA4Template(QStringLiteral("ProtocoleAmenagements"),
                          QStringLiteral("Protocole des aménagements raisonnables"), bandes);
}

QStringList ValeursEleveProtocole(TEleve &eleve)
{
    // Gives the pupil, the responsable and the school as "name=value" lines, under the names the
    // bands Eleve and Ecole print. A pupil without a class still gets every line, with ClasseEleve
    // left blank.
    const QString nom = eleve.GetNomPrenom();
    // The pupil's own class code is tried first. When it yields no phrase, the level and teaching
    // type of the class are used instead; with no class either, the year stays blank.
    QString annee = GridCodeToYearPhrase(eleve.CLASSE_CODE);
    if (annee.isEmpty() && eleve.Classe)
        annee = StudyYearWords(eleve.Classe->Niveau, eleve.Classe->TypeEnseignement);
    const tAdresseEleve a = eleve.GetAdresse();
    // The first responsable's first known number, private line first.
    QString tel;
    // Each number is trimmed before the next test, so one made of spaces counts as missing. With a
    // blank TEL_DOMICILE and both others filled, TEL_GSM is taken and TEL_BUREAU is not looked at.
    // If all three are blank the field is blank too.
    for (const QString *t : {&a.TEL_DOMICILE, &a.TEL_GSM, &a.TEL_BUREAU})
        if (tel.isEmpty())
            tel = t->trimmed();
    const auto &g = GlobalParams;
    // The responsable's name is trimmed as a whole, so a missing first or last name leaves no
    // stray space at the ends. The addresses are plain joins: their " - " and space stay even when
    // a part is empty.
    return {QStringLiteral("NomEleve=") + nom,
            QStringLiteral("DateNaissance=") + ProtocoleDate(eleve.NAISSANCE_DATE),
            QStringLiteral("AnneeEtude=") + annee,
            QStringLiteral("ClasseEleve=") + (eleve.Classe ? eleve.Classe->GetLibelle() : QString()),
            QStringLiteral("NomResponsable=") +
                QString(a.NOM_RESP + QLatin1Char(' ') + a.PRENOM_RESP).trimmed(),
            QStringLiteral("QualiteResponsable=") + a.QUALITE_RESP,
            QStringLiteral("AdresseResponsable=") + eleve.GetAdresseComplete() + QStringLiteral(" - ") +
                a.CODE_POSTAL + QLatin1Char(' ') + a.LOCALITE,
            QStringLiteral("TelResponsable=") + tel, QStringLiteral("NomEcole=") + g.NOM_OFFIC,
            // The report variable "NomEcole" shadows the value above on the
            // page; the school's block prints the official name by this one.
            QStringLiteral("NomEcoleOfficiel=") + g.NOM_OFFIC,
            QStringLiteral("AdresseEcole=") + g.ADRS_ECOLE + QStringLiteral(" - ") + g.CP_ECOLE +
                QLatin1Char(' ') + g.LOCA_ECOLE,
            QStringLiteral("TelEcole=") + g.TEL_ECOLE,
            QStringLiteral("DirectionEcole=") + g.DIR_NOM + QLatin1Char(' ') + g.DIR_PRENOM,
            QStringLiteral("FaseEcole=") + g.FASE};
}

void RemplitArbreProtocole(QTreeWidget *arbre, TEleve &eleve, const TInfoApprentissage *info)
{
    arbre->clear();
    // One record and no children, since the protocol's template has only a master band and its
    // child chain. The two lists are joined, so their field names share one space. info may be
    // null, as ImprimeRapportSuivi passes it when the pupil has no learning information, and it
    // goes on to ValeursProtocole untested.
    AddReportItem(arbre, nullptr, eleve.GetNomPrenom(),
                  ValeursEleveProtocole(eleve) + ValeursProtocole(info));
}

std::unique_ptr<TRapport> ConstruitRapportProtocole(QTreeWidget *arbre, TEleve &eleve,
                                                    const TInfoApprentissage *info,
                                                    const QStringList &variables)
{
    RemplitArbreProtocole(arbre, eleve, info);
    // The report carries the same name as the history; what tells them apart is the template and
    // the Titre variable made by ImprimeRapportSuivi.
    auto rapport =
        std::make_unique<TRapport>(QStringLiteral("Suivi scolaire"), ModeleProtocoleSuivi(), arbre);
    rapport->SetVariables(variables);
    // The template's single picture view is MyLogo in the page header. The school's logo is handed
    // over here, as it is an image and not one of the text fields or variables.
    rapport->SetPicture(GlobalParams.Logo);
    return rapport;
}

bool OffreImpressionSuivi(QWidget *expediteur, const TEleve *eleve)
{
    // Tested before the teacher check below, so a missing selection is always reported with a
    // message, whoever is using the program.
    if (!eleve) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un élève au préalable."));
        return false;
    }
    // A main window whose ProfesseurId is not -1 gets no offer, and no message says so. When there
    // is no main window the test is skipped and the offer goes out.
    if (TFrmMain *principale = TFrmMain::Instance(); principale && principale->ProfesseurId() != -1)
        return false;
    TPrintOfferMessage offre;
    // The order matters: position 0 is the history and position 1 the protocol, the same indexes
    // ImprimeRapportSuivi takes. A new report has to be appended here and given its own branch
    // there.
    offre.Reports = {QStringLiteral("Suivi scolaire"),
                     QStringLiteral("Protocole des aménagements raisonnables")};
    offre.SelectedId = eleve->ELEVE_ID;
    offre.Sender = expediteur;
    SendToAllWindows(offre);
    // True means that the offer was sent, not that anything was printed.
    return true;
}

bool ImprimeRapportSuivi(int index, TEleve *eleve, TEcole *ecole)
{
    // An index other than 0 or 1, or a missing pupil or school, returns false without a message;
    // everything below relies on these three checks.
    if ((index != 0 && index != 1) || !eleve || !ecole)
        return false;
    // NomEcole holds the everyday name here, whereas the protocol's record holds the official one
    // under the same name. The title follows the index, so the texts match those offered by
    // OffreImpressionSuivi.
    const QStringList variables{QStringLiteral("AnneeScolaire=") + ecole->GetLibelleAnneeScolaire(),
                                QStringLiteral("NomEcole=") + GlobalParams.NOM_ECOLE,
                                QStringLiteral("DateJour=") + ProtocoleDate(Clock::Today()),
                                QStringLiteral("Titre=") +
                                    (index == 0 ? QStringLiteral("Suivi scolaire")
                                                : QStringLiteral("Protocole des aménagements raisonnables"))};
    // Shared by both branches and declared ahead of either report, so that it is destroyed after
    // the report that reads it.
    QTreeWidget arbre;
    if (index == 1) {
        // Only the first learning record is printed. Having none is not an error: the form is then
        // built with a null info.
        TInfosApprentissage *infos = eleve->GetInfosApprentissage();
        const std::unique_ptr<TRapport> rapport =
            ConstruitRapportProtocole(&arbre, *eleve, infos ? infos->Premier() : nullptr, variables);
        return rapport->ShowReport();
    }
    // The history is drawn from the follow-ups of the school's current AnneeScolaire value
    // together with the pupil's documents.
    const TSuivisEleves suivis(ecole->AnneeScolaire);
    QList<TDocumentEleve *> documents;
    // The list borrows the pointers from the pupil's document log and nothing here deletes them.
    // Without a log it stays empty and the history rests on the follow-ups alone.
    if (TDocumentsEleve *log = eleve->GetDocuments())
        for (int i = 0; i < log->Count(); ++i)
            documents << log->GetItem(i);
    // The follow-ups and documents are merged into ready-made rows before the report is built, so
    // the tree needs only their Id, Date, Action and Detail.
    const QList<TLigneHistoriqueSuivi> lignes = GetHistoriqueImpression(suivis, eleve->ELEVE_ID, documents);
    const std::unique_ptr<TRapport> rapport = ConstruitRapportSuivi(&arbre, *eleve, lignes, variables);
    return rapport->ShowReport();
}
