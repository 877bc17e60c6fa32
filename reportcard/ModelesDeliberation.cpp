/*
 * Builds the report templates of the deliberation documents as JSON, choosing the layout from the
 * template's name. ModeleDocumentDeliberation is the way in: it passes the name to one of four
 * builders, and each of these appends its bands to a QJsonArray and wraps them with JsonA4Template
 * under that same name. Texts go through MemoDelib, which keeps font, wrapping and stretching
 * uniform. The bracketed words are report fields and stay in the text as they are, since no pupil
 * or class data is read here. Nothing is kept between calls except the list of names.
 */
#include "reportcard/ModelesDeliberation.h"

#include "platform/report/ReportTemplate.h"
#include "platform/report/TemplateJson.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// A4 is 595 points wide, and 595 - 2 * 36 = 523. Memos that fill the rest of a line take this
// width minus their left edge, so they end exactly on the right margin.
constexpr double kLargeurDelib = 523; // A4 portrait inside margins of 36

// The width comes straight after x here, whereas TJsonMemo wants x, y, width, height. All of these
// are doubles, so a swapped pair still compiles and only shows as a misplaced text. Wrapping and
// stretching are set on every memo because a field's value may be longer than its box.
QJsonObject MemoDelib(const QString &texte, double x, double largeur, double y = 0, double hauteur = 16,
                      bool gras = false, int taille = 9)
{
    return TJsonMemo(texte, x, y, largeur, hauteur).Font(taille, gras).WordWrap(true).Stretch(true);
}

// The box starts at 523 - 100 = 423 and is 100 wide, so it ends on the right margin. The
// competence report is the one layout that does not append this band.
QJsonObject PiedDelib()
{
    return JsonBand(QStringLiteral("pageFooter"), QStringLiteral("PiedDePage"), QString(), 16,
                    {MemoDelib(QStringLiteral("Page [PAGE#]"), kLargeurDelib - 100, 100)});
}

// The results and teachers lists (TNewRapport: one node a class, its lines).
QByteArray ListeDelib(const QString &nom, bool professeurs, bool matricule)
{
    // The matricule flag is read only in the results branch, so it has no effect when professeurs
    // is true.
    QJsonArray bandes;
    bandes.append(
        JsonBand(QStringLiteral("pageHeader"), QStringLiteral("EnTete"), QString(), 40,
                 {MemoDelib(QStringLiteral("[NomEcoleFull]"), 0, 300, 0, 16, true),
                  MemoDelib(professeurs ? QStringLiteral("Liste des professeurs - [AnneeScolaire]")
                                        : QStringLiteral("Résultats de [DateResultat] - [DateFinAnnee]"),
                            0, kLargeurDelib, 18)}));
    // Both branches name their data sets with the "fr" prefix, unlike the other builders of this
    // file, which use "MasterDataSet" and its kin. A band is tied to its records by that name, so
    // the two styles cannot be exchanged.
    if (professeurs) {
        bandes.append(JsonBand(
            QStringLiteral("masterData"), QStringLiteral("Classe"), QStringLiteral("frMasterDataSet"), 36,
            {MemoDelib(QStringLiteral("[Classe] ([ClasseOfficiel])"), 0, 300, 0, 16, true),
             MemoDelib(QStringLiteral("Titulaire : [Titulaire] [CoTitulaire]"), 0, kLargeurDelib, 18)}));
        bandes.append(JsonBand(QStringLiteral("detailData"), QStringLiteral("Professeur"),
                               QStringLiteral("frDetailDataSet"), 16,
                               {MemoDelib(QStringLiteral("[NomProf]"), 10, 180),
                                MemoDelib(QStringLiteral("[ListeCours]"), 200, kLargeurDelib - 200)}));
        bandes.append(JsonBand(
            QStringLiteral("masterFooter"), QStringLiteral("Signature"), QString(), 30,
            {MemoDelib(QStringLiteral("[ArtSex] Chef d'établissement, [PrenomDir] [NomDir] - [DatePV]"), 0,
                       kLargeurDelib)}));
    } else {
        bandes.append(JsonBand(QStringLiteral("masterData"), QStringLiteral("Classe"),
                               QStringLiteral("frMasterDataSet"), 20,
                               {MemoDelib(QStringLiteral("[Orientation]"), 0, kLargeurDelib, 0, 16, true)}));
        QJsonArray vues;
        // x is the left edge of the name column, and the columns after it are placed from it.
        // Without the matricule the name starts at 0 and the result at 205 with a width of 318;
        // with it, at 75 and 280 with a width of 243.
        double x = 0;
        if (matricule) {
            vues.append(MemoDelib(QStringLiteral("[Matricule]"), 0, 70));
            x = 75;
        }
        vues.append(MemoDelib(QStringLiteral("[Nom] [Prenom]"), x, 200));
        vues.append(MemoDelib(QStringLiteral("[Resultat]"), x + 205, kLargeurDelib - x - 205));
        bandes.append(JsonBand(QStringLiteral("detailData"), QStringLiteral("Eleve"),
                               QStringLiteral("frDetailDataSet"), 16, vues));
        // The second line of a pupil, indented 20 from the name column: with the matricule it
        // starts at 95 and is 428 wide.
        bandes.append(JsonBand(QStringLiteral("child"), QStringLiteral("Detail"), QString(), 16,
                               {MemoDelib(QStringLiteral("[ResAjour]"), x + 20, kLargeurDelib - x - 20)},
                               QStringLiteral("[bDetail]")));
        // The pupil band has to name its child band. It was appended just before "Detail", hence
        // size() - 2, and at() returns a copy, so the changed object must be put back with
        // replace(). Appending another band before this step would make the index hit the wrong
        // one.
        QJsonObject eleve = bandes.at(bandes.size() - 2).toObject();
        eleve.insert(QStringLiteral("child"), QStringLiteral("Detail"));
        bandes.replace(bandes.size() - 2, eleve);
        bandes.append(
            JsonBand(QStringLiteral("summary"), QStringLiteral("Signature"), QString(), 30,
                     {MemoDelib(QStringLiteral("[ArtSex] Chef d'établissement, [PrenomDir] [NomDir]"), 0,
                                kLargeurDelib)}));
    }
    bandes.append(PiedDelib());
    return JsonA4Template(
        nom, professeurs ? QStringLiteral("Liste des professeurs") : QStringLiteral("Liste des résultats"),
        bandes);
}

// The lower text ends at 18 + 16 = 34, so the default height leaves 18 points free under the
// heading.
QJsonObject EnTeteEcoleDelib(double hauteur = 52)
{
    return JsonBand(
        QStringLiteral("pageHeader"), QStringLiteral("EnTete"), QString(), hauteur,
        {MemoDelib(QStringLiteral("[NomEcoleOfficiel]"), 0, 320, 0, 16, true),
         MemoDelib(QStringLiteral("[AdresseEcole] - [CodePostalEcole] [CommuneEcole][LocaliteEcole]"), 0, 320,
                   18)});
}

// The council sheet: one record a teacher.
QByteArray FeuilleConseilDelib(const QString &nom)
{
    // The memos are stacked by their y values, and the last one ends at 88 + 16 = 104, inside the
    // band's 110. A further line needs a taller band.
    QJsonArray bandes;
    bandes.append(
        JsonBand(QStringLiteral("title"), QStringLiteral("Titre"), QString(), 110,
                 {MemoDelib(QStringLiteral("[NomEcoleOfficiel]"), 0, 320, 0, 16, true),
                  MemoDelib(QStringLiteral("[AdresseEcole] - [CodePostalEcole] [LocaliteEcole]"), 0, 320, 18),
                  MemoDelib(QStringLiteral("Décision de délibération"), 0, kLargeurDelib, 44, 20, true, 12),
                  MemoDelib(QStringLiteral("Classe [ClasseOfficiel] - grille [CodeGrille] [LibelleGrille]"),
                            0, kLargeurDelib, 68),
                  MemoDelib(QStringLiteral("Le [DateDocument], le conseil de classe composé de :"), 0,
                            kLargeurDelib, 88)}));
    // The title's last line ends in a colon, and these rows complete its sentence with one teacher
    // each, indented by 20.
    bandes.append(JsonBand(QStringLiteral("masterData"), QStringLiteral("MasterData1"),
                           QStringLiteral("MasterDataSet"), 18,
                           {MemoDelib(QStringLiteral("[NomProfesseur]"), 20, 300)}));
    bandes.append(PiedDelib());
    return JsonA4Template(nom, QStringLiteral("Décision de délibération"), bandes);
}

// The minutes: the class, its sections, their pupils.
QByteArray ProcesVerbalDelib(const QString &nom)
{
    QJsonArray bandes;
    bandes.append(
        JsonBand(QStringLiteral("title"), QStringLiteral("Titre"), QString(), 70,
                 {MemoDelib(QStringLiteral("[NomEcoleOfficiel]"), 0, 320, 0, 16, true),
                  MemoDelib(QStringLiteral("Procès verbal de délibération - session [Session]"), 0,
                            kLargeurDelib, 22, 20, true, 12),
                  MemoDelib(QStringLiteral("Année scolaire [AnneeScolaire] - classe [ClasseOfficiel]"), 0,
                            kLargeurDelib, 46)}));
    // Three levels follow, master, detail and sub-detail, each with its own data set: class,
    // numbered section, pupil.
    bandes.append(JsonBand(QStringLiteral("masterData"), QStringLiteral("MasterData1"),
                           QStringLiteral("MasterDataSet"), 20,
                           {MemoDelib(QStringLiteral("[NomClasse]"), 0, kLargeurDelib, 0, 16, true)}));
    bandes.append(
        JsonBand(QStringLiteral("detailData"), QStringLiteral("DetailData1"), QStringLiteral("DetailDataSet"),
                 20, {MemoDelib(QStringLiteral("[Position]. [Section]"), 0, kLargeurDelib, 0, 16, true)}));
    // The name takes 20 to 220; the subjects start at 225 and are 298 wide, up to the right
    // margin.
    bandes.append(JsonBand(QStringLiteral("subDetailData"), QStringLiteral("SubdetailData1"),
                           QStringLiteral("SubDetailDataSet"), 16,
                           {MemoDelib(QStringLiteral("[Nom] [Prenom]"), 20, 200),
                            MemoDelib(QStringLiteral("[Branches]"), 225, kLargeurDelib - 225)}));
    bandes.append(PiedDelib());
    return JsonA4Template(nom, QStringLiteral("Procès verbal de délibération"), bandes);
}

// The competence report: a pupil, its three groups.
QByteArray RapportCompetenceDelib(const QString &nom)
{
    QJsonArray bandes;
    bandes.append(EnTeteEcoleDelib());
    // The band is held in a variable because forceNewPage must be inserted before append(), which
    // stores a copy. With that flag each pupil's report starts on a page of its own.
    QJsonObject eleve = JsonBand(
        QStringLiteral("masterData"), QStringLiteral("MasterData1"), QStringLiteral("MasterDataSet"), 60,
        {MemoDelib(QStringLiteral("Rapport de compétence - [AnneeScolaire]-[AnneeScolaire2]"), 0,
                   kLargeurDelib, 0, 20, true, 12),
         MemoDelib(QStringLiteral("[NomEleve] [PrenomEleve], né(e) à [LieuNaissance] le [DateNaissance]"), 0,
                   kLargeurDelib, 24),
         MemoDelib(QStringLiteral("a suivi [ClasseOfficielle2]. [Motivation]"), 0, kLargeurDelib, 42)});
    eleve.insert(QStringLiteral("forceNewPage"), true);
    bandes.append(eleve);
    // The group's label is the bold upper line, and its list of subjects sits below it at y 18,
    // indented by 10.
    bandes.append(JsonBand(QStringLiteral("detailData"), QStringLiteral("DetailData1"),
                           QStringLiteral("DetailDataSet"), 36,
                           {MemoDelib(QStringLiteral("[LibelleCompetence]"), 0, kLargeurDelib, 0, 16, true),
                            MemoDelib(QStringLiteral("[ListeMatiere]"), 10, kLargeurDelib - 10, 18)}));
    bandes.append(JsonBand(QStringLiteral("masterFooter"), QStringLiteral("Signature"), QString(), 30,
                           {MemoDelib(QStringLiteral("[CommuneEcole], le [DateFinAnnee] - [PrenomDirection] "
                                                     "[NomDirection]"),
                                      0, kLargeurDelib)}));
    return JsonA4Template(nom, QStringLiteral("Annexe 0"), bandes);
}

} // namespace

const QStringList &NomsModelesDeliberation()
{
    // Must hold the same names as the tests in ModeleDocumentDeliberation: a name added only here
    // would be listed and yet give an empty template. The list is static, so the returned
    // reference stays valid after the call.
    static const QStringList noms = {
        QStringLiteral("ListeProf"),   QStringLiteral("Resultat"), QStringLiteral("ResultatMatricule"),
        QStringLiteral("NewPVDelibe"), QStringLiteral("NewPV2"),   QStringLiteral("Annexe0")};
    return noms;
}

QByteArray ModeleDocumentDeliberation(const QString &nom)
{
    // The comparison is exact and case-sensitive. Three of the names share ListeDelib and differ
    // only in its two flags.
    if (nom == QLatin1String("ListeProf"))
        return ListeDelib(nom, true, false);
    if (nom == QLatin1String("Resultat"))
        return ListeDelib(nom, false, false);
    if (nom == QLatin1String("ResultatMatricule"))
        return ListeDelib(nom, false, true);
    if (nom == QLatin1String("NewPVDelibe"))
        return FeuilleConseilDelib(nom);
    if (nom == QLatin1String("NewPV2"))
        return ProcesVerbalDelib(nom);
    if (nom == QLatin1String("Annexe0"))
        return RapportCompetenceDelib(nom);
    // An unknown name gives an empty array rather than a default layout, so a caller can tell that
    // there is no template.
    return QByteArray();
}
