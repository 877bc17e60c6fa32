/*
 * Builds the behaviour report of one disciplinary fact. The template is a run of master bands, one
 * per section of the form, fed by a single record of "name=value" lines put in the caller's tree.
 * Optional sections are switched by two handlers hung on the report: one shows or hides whole
 * bands, the other the heading of the imposed work. Both recognise their targets by the names
 * given in the template, so renaming a band or view there means renaming it in
 * ConstruitRapportComportement too. Handlers already installed on the report are kept and called
 * afterwards.
 */
#include "discipline/ui/RapportComportement.h"

#include "discipline/ImpressionDiscipline.h"
#include "documents/ReportFields.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/TemplateJson.h"
#include "students/ui/Etudiant_Impression.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTreeWidget>

namespace {

constexpr double kRcLargeur = 684; // A4 portrait inside margins of 36

// Wrapping is on for all of these memos, but the height grows with the text only when etire is
// true. Free text such as testimonies therefore asks for it, while the short fields keep their
// given height. An empty cadre means no frame.
QJsonObject RcMemo(const QString &nom, const QString &texte, double x, double y, double largeur,
                   double hauteur = 16, bool gras = false, int taille = 10, bool etire = false,
                   const QString &cadre = QString())
{
    TJsonMemo m(texte, x, y, largeur, hauteur);
    m.Name(nom).Font(taille, gras).WordWrap(true).Stretch(etire);
    if (!cadre.isEmpty())
        m.Frame(cadre, 1);
    return m;
}

// The fill is inserted into the finished JSON object, after RcMemo has converted its TJsonMemo.
// The bar spans the full width and does not stretch.
QJsonObject RcTitre(const QString &nom, const QString &texte, double y = 0)
{
    QJsonObject m = RcMemo(nom, texte, 0, y, kRcLargeur, 18, true, 10, false, QStringLiteral("all"));
    m.insert(QStringLiteral("fill"), QStringLiteral("#e6e6e6"));
    return m;
}

// Only master bands are tied to MasterDataSet; headers and footers get an empty dataset name.
// Because the tree holds one record, each master band has a single row to print.
QJsonObject RcBande(const QString &type, const QString &nom, double hauteur, const QJsonArray &vues,
                    const QString &imprimeSi = QString())
{
    const bool donnees = type == QLatin1String("masterData");
    return JsonBand(type, nom, donnees ? QStringLiteral("MasterDataSet") : QString(), hauteur, vues,
                    imprimeSi);
}

// A section: its title bar and its text below, printed only when the text is.
QJsonObject RcSection(const QString &nom, const QString &titre, const QString &champ)
{
    // The two view names are derived from nom and the text and print condition from champ. For
    // example, nom "AuditionEleve" with champ "TemoignageEleve" gives the views TitreAuditionEleve
    // and TexteAuditionEleve, printing [TemoignageEleve] when that field is filled. The bar covers
    // 8 to 26 and the text starts at 28, inside a height of 48.
    return RcBande(QStringLiteral("masterData"), nom, 48,
                   {RcTitre(QStringLiteral("Titre") + nom, titre, 8),
                    RcMemo(QStringLiteral("Texte") + nom, QLatin1Char('[') + champ + QLatin1Char(']'), 0, 28,
                           kRcLargeur, 18, false, 10, true)},
                   QLatin1Char('[') + champ + QLatin1Char(']'));
}

} // namespace

QByteArray ModeleRapportComportement()
{
    // Half the width, 342, is shared by the school's address lines and by the two signature
    // columns, the second of which starts at x = demi.
    const double demi = kRcLargeur / 2;
    // The bands are listed in the order they print. Decision and EspaceSignatures are alternatives
    // chosen at run time: the first is 110 high and holds the sanction, the second is 200 high and
    // empty, and Signatures follows whichever one is shown.
    const QJsonArray bandes{
        RcBande(QStringLiteral("pageHeader"), QStringLiteral("EnTete"), 110,
                {RcMemo(QStringLiteral("NomEcole"), QStringLiteral("[NomEcole]"), 0, 0, demi, 18, true, 12),
                 RcMemo(QStringLiteral("AdresseEcole"), QStringLiteral("[AdresseEcole]"), 0, 18, demi),
                 RcMemo(QStringLiteral("LocaliteEcole"), QStringLiteral("[CPEcole] - [LocaliteEcole]"), 0, 34,
                        demi),
                 RcMemo(QStringLiteral("TelEcole"), QStringLiteral("Tél. [TelEcole]"), 0, 50, demi),
                 RcMemo(QStringLiteral("Titre"), QStringLiteral("Rapport de comportement"), 0, 76, kRcLargeur,
                        26, true, 16)}),
        RcBande(QStringLiteral("masterData"), QStringLiteral("Identite"), 92,
                {RcMemo(QStringLiteral("LibNom"), QStringLiteral(" Nom de l'élève "), 0, 0, 140, 18, true, 10,
                        false, QStringLiteral("all")),
                 RcMemo(QStringLiteral("Nom"), QStringLiteral(" [Nom] [Prenom]"), 140, 0, 300, 18, false, 10,
                        false, QStringLiteral("all")),
                 RcMemo(QStringLiteral("LibClasse"), QStringLiteral("Classe "), 440, 0, 80, 18, true, 10,
                        false, QStringLiteral("all")),
                 RcMemo(QStringLiteral("Classe"), QStringLiteral(" [Classe]"), 520, 0, 164, 18, false, 10,
                        false, QStringLiteral("all")),
                 RcMemo(QStringLiteral("LibDate"), QStringLiteral("Date du fait"), 0, 24, 140, 18, true),
                 RcMemo(QStringLiteral("Date"), QStringLiteral("[Date]"), 140, 24, 544),
                 RcMemo(QStringLiteral("LibCours"), QStringLiteral("Cours"), 0, 44, 140, 18, true),
                 RcMemo(QStringLiteral("Cours"), QStringLiteral("[Cours]"), 140, 44, 200),
                 RcMemo(QStringLiteral("LibLocal"), QStringLiteral("Local"), 360, 44, 80, 18, true),
                 RcMemo(QStringLiteral("Local"), QStringLiteral("[Local]"), 440, 44, 244),
                 RcMemo(QStringLiteral("Intervenant"), QStringLiteral(" Intervenant : [NomProfesseur]"), 0,
                        66, kRcLargeur, 18, true)}),
        RcBande(QStringLiteral("masterData"), QStringLiteral("FaitCommis"), 70,
                {RcTitre(QStringLiteral("TitreFaitCommis"), QStringLiteral(" Fait commis [TypeFait]"), 8),
                 RcMemo(QStringLiteral("LibNature"), QStringLiteral(" Nature de l'infraction"), 0, 28,
                        kRcLargeur, 16, true, 9),
                 RcMemo(QStringLiteral("FaitsCommis"), QStringLiteral("[FaitsCommis]"), 0, 46, kRcLargeur, 18,
                        false, 10, true)}),
        RcSection(QStringLiteral("DescriptionFaits"), QStringLiteral(" Description des faits"),
                  QStringLiteral("DescriptionSynthetique")),
        RcSection(QStringLiteral("AuditionPersonnel"), QStringLiteral(" Audition du membre du personnel"),
                  QStringLiteral("TemoignagePersonnel")),
        RcSection(QStringLiteral("AuditionEleve"), QStringLiteral(" Audition de l'élève"),
                  QStringLiteral("TemoignageEleve")),
        RcSection(QStringLiteral("Temoins"), QStringLiteral(" Témoins"), QStringLiteral("Temoins")),
        RcBande(
            QStringLiteral("masterData"), QStringLiteral("Annexes"), 48,
            {RcTitre(QStringLiteral("TitreAnnexes"), QStringLiteral(" Annexes (nombre : [NbAnnexes])"), 8),
             RcMemo(QStringLiteral("Annexe"), QStringLiteral("[Annexe]"), 0, 28, kRcLargeur, 18, false, 10,
                    true)}),
        RcBande(
            QStringLiteral("masterData"), QStringLiteral("Decision"), 110,
            {RcTitre(QStringLiteral("TitreDecision"), QStringLiteral(" Décision"), 8),
             RcMemo(QStringLiteral("LibSanction"), QStringLiteral(" Sanction"), 0, 30, 200, 18, true),
             RcMemo(QStringLiteral("Sanction"), QStringLiteral("[Sanction]"), 200, 30, 484),
             RcMemo(QStringLiteral("LibDateHoraire"), QStringLiteral(" Date et heures de la sanction"), 0, 50,
                    200, 18, true, 10, true),
             RcMemo(QStringLiteral("DateHoraireSanction"), QStringLiteral("[DateHoraireSanction]"), 200, 50,
                    484, 18, false, 10, true),
             RcMemo(QStringLiteral("TitreTravail"), QStringLiteral(" Travail imposé"), 0, 80, 200, 18, true),
             RcMemo(QStringLiteral("TravailImpose"), QStringLiteral("[TravailImpose]"), 200, 80, 484, 18,
                    false, 10, true)}),
        // Without a decision the signatures stand lower.
        RcBande(QStringLiteral("masterData"), QStringLiteral("EspaceSignatures"), 200, {}),
        RcBande(
            QStringLiteral("masterData"), QStringLiteral("Signatures"), 90,
            {RcMemo(QStringLiteral("LibProviseur"), QStringLiteral("Le Proviseur,"), 0, 20, demi, 18, true),
             RcMemo(QStringLiteral("NomProviseur"), QStringLiteral("Nom Proviseur"), 0, 64, demi),
             RcMemo(QStringLiteral("LibPrefet"), QStringLiteral("Le Préfet des études,"), demi, 20, demi, 18,
                    true),
             RcMemo(QStringLiteral("NomPrefet"), QStringLiteral("Nom Préfet"), demi, 64, demi)}),
        RcBande(
            QStringLiteral("pageFooter"), QStringLiteral("PiedDePage"), 20,
            {RcMemo(QStringLiteral("PiedEcole"), QStringLiteral("[NomEcole] - Rapport de comportement"), 0, 2,
                    500, 16, false, 8),
             RcMemo(QStringLiteral("PiedPage"), QStringLiteral("page [PAGE#]"), 584, 2, 100, 16, false, 8)}),
    };
    return JsonA4Template(QStringLiteral("RapportComportement"), QStringLiteral("Rapport de comportement"),
                          bandes);
}

TIdentiteEcoleRapport IdentiteEcoleRapport()
{
    // The result is filled by position, so this order has to follow the field order of
    // TIdentiteEcoleRapport; swapping two texts would still compile and print the wrong values.
    const TValeursEcole v = LitValeursEcole();
    return {v.NomEcole, v.Adresse, v.Numero, v.CodePostal, v.Localite, v.Telephone};
}

std::unique_ptr<TRapportListe> ConstruitRapportComportement(QTreeWidget *arbre, const TEleve &eleve,
                                                            TFaitDiscipline *fait, TProfesseurs *professeurs,
                                                            const QStringList &variables)
{
    // Turns the fact into its list of "name=value" lines and leaves the rest to the other
    // overload, with the pupil's surname as the name of the tree node.
    return ConstruitRapportComportement(arbre, eleve.NOM, DonneesRapportComportement(eleve, fait, professeurs),
                                        variables);
}

std::unique_ptr<TRapportListe> ConstruitRapportComportement(QTreeWidget *arbre, const QString &nomNoeud,
                                                            QStringList donnees, const QStringList &variables)
{
    // Whatever the tree held before is dropped, so the report has exactly the one record added
    // below.
    arbre->clear();
    // An empty variable falls through to the record, which then answers it
    // blank rather than stopping the report.
    for (const QString &ligne : variables) {
        // The name is the part before the first "=" and the value is everything after it, further
        // "=" signs included. "TelEcole=" thus gives the name TelEcole and an empty value, while
        // "Titre=a=b" keeps "a=b" and is left alone. A field the record already has is not
        // overwritten, so its own value then answers for the empty variable.
        const QString nom = ligne.section(QLatin1Char('='), 0, 0);
        if (ligne.section(QLatin1Char('='), 1).isEmpty() && !HasReportField(donnees, nom))
            AddReportField(donnees, nom, QString());
    }
    // The blank fields have to be in donnees before this call, because the record is made from it
    // here. donnees was received by value, so the caller's list does not change.
    AddReportItem(arbre, nullptr, nomNoeud, donnees);
    auto rapport = std::make_unique<TRapportListe>(QStringLiteral("Rapport disciplinaire"),
                                                   ModeleRapportComportement(), arbre);
    // All the variables are handed over, including the empty ones that were given a blank field in
    // the record.
    rapport->SetVariables(variables);

    // The testimonies' printWhen already hides them; said here too, so that
    // the builder's walk records only what prints.
    QHash<QString, bool> sections;
    // Trimmed before the test, so a testimony made of spaces or line breaks counts as not written
    // and its band is hidden.
    for (const char *champ : {"DescriptionSynthetique", "TemoignagePersonnel", "TemoignageEleve", "Temoins"})
        sections.insert(QLatin1String(champ),
                        !ReportFieldValue(donnees, QLatin1String(champ)).trimmed().isEmpty());
    // Only the exact text "0" hides the annexes; a missing or blank count leaves the band visible.
    const bool annexes = ReportFieldValue(donnees, QStringLiteral("NbAnnexes")) != QLatin1String("0");
    // The same goes for the decision: anything but the exact text "FALSE", a missing field
    // included, prints the Decision band and drops the 200 units of EspaceSignatures.
    const bool decision =
        ReportFieldValue(donnees, QStringLiteral("DisplayBandeDecision")) != QLatin1String("FALSE");
    // Not trimmed, unlike the testimonies: a text of spaces alone still shows the heading of the
    // imposed work.
    const bool travail = !ReportFieldValue(donnees, QStringLiteral("TravailImpose")).isEmpty();
    TReport &report = rapport->Report();
    // The handler already in place is copied before being replaced; without it the assignment
    // below would cut off whatever the builder had installed.
    auto bandeSuivante = report.OnBeginBand;
    // Links the band names given to RcSection with the record fields they print. Each field on the
    // right is also a key of sections; a field missing there would read as false and hide its band
    // for good.
    const QHash<QString, QString> champDeBande{
        {QStringLiteral("AuditionPersonnel"), QStringLiteral("TemoignagePersonnel")},
        {QStringLiteral("AuditionEleve"), QStringLiteral("TemoignageEleve")},
        {QStringLiteral("Temoins"), QStringLiteral("Temoins")},
        {QStringLiteral("DescriptionFaits"), QStringLiteral("DescriptionSynthetique")}};
    // Everything is captured by value, because the report runs this after the function has
    // returned. Bands not named here, such as Identite, FaitCommis and Signatures, keep the
    // visibility they came with.
    report.OnBeginBand = [bandeSuivante, annexes, decision, sections, champDeBande](TReportBandState &bande) {
        if (champDeBande.contains(bande.name))
            bande.visible = sections.value(champDeBande.value(bande.name));
        else if (bande.name == QLatin1String("Annexes"))
            bande.visible = annexes;
        else if (bande.name == QLatin1String("Decision"))
            bande.visible = decision;
        else if (bande.name == QLatin1String("EspaceSignatures"))
            bande.visible = !decision;
        // Called last, so the earlier handler sees the visibility just decided. The test is needed
        // because calling an empty std::function throws.
        if (bandeSuivante)
            bandeSuivante(bande);
    };
    auto vueSuivante = report.OnEnterRect;
    report.OnEnterRect = [vueSuivante, travail](TReportView &vue) {
        // Only the heading needs hiding: the TravailImpose memo beside it has nothing to print
        // when the field is empty.
        if (vue.name == QLatin1String("TitreTravail"))
            vue.visible = travail;
        if (vueSuivante)
            vueSuivante(vue);
    };
    return rapport;
}
