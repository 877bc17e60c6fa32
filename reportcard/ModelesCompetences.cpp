/*
 * Builds the three JSON report templates of the competences bulletin and hands one out by name.
 * ModeleBulletinCompetences compares the name and calls the matching layout function; each of
 * these stacks a shared title band and its own bands in a QJsonArray, then wraps them through
 * GabaritComp. Text boxes go through MemoComp, so font, wrapping and frame are set in one place.
 * Positions are fixed numbers within one usable width, and the bracketed field names stay in the
 * text as placeholders. Nothing is kept between calls except the constant list of names.
 */
#include "reportcard/ModelesCompetences.h"

#include "platform/report/TemplateJson.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr double kLargeurComp = 523; // A4 portrait inside margins of 36
// The period columns of the competences report.
constexpr int kPeriodesComp = 4;
// Four columns of 48 take 192 of the 523 available, which leaves 331 for the competence label.
constexpr double kColonnePeriodeComp = 48;

// The defaults describe a plain, left-aligned, unframed line of size 9 at the top of its band.
// Since the arguments are positional, a caller that wants a frame has to spell out height, weight,
// size and alignment first.
QJsonObject MemoComp(const QString &texte, double x, double largeur, double y = 0, double hauteur = 16,
                     bool gras = false, int taille = 9, const QString &alignement = QStringLiteral("left"),
                     bool cadre = false)
{
    TJsonMemo m(texte, x, y, largeur, hauteur);
    // Wrapping and stretching are turned on for each box, so the heights passed in are starting
    // heights for short text.
    m.Font(taille, gras).Align(alignement).WordWrap(true).Stretch(true);
    if (cadre)
        m.Frame(QStringLiteral("all"), 0.5, QStringLiteral("#000000"));
    // The builder turns into a QJsonObject here, so every setting has to be made before this
    // return.
    return m;
}

QByteArray GabaritComp(const QString &nom, const QJsonArray &bandes)
{
    return JsonA4Template(nom, QStringLiteral("Bulletin de compétences"), bandes);
}

// Shared by the three templates; only the heading differs. The second line starts at 24, below the
// 20-high heading, and ends at 40 inside the 44-high band.
QJsonObject EnTeteComp(const QString &titre)
{
    return JsonBand(QStringLiteral("title"), QStringLiteral("Titre"), QString(), 44,
                    {MemoComp(titre, 0, kLargeurComp, 0, 20, true, 13, QStringLiteral("center")),
                     MemoComp(QStringLiteral("Année scolaire [AnneeScolaire] - [ClasseOfficiel]"), 0,
                              kLargeurComp, 24, 16, false, 9, QStringLiteral("center"))});
}

// The pupil, his degree and year, then his subjects with their teachers.
QByteArray MatieresComp(const QString &nom)
{
    QJsonArray bandes;
    bandes.append(EnTeteComp(QStringLiteral("Bulletin de compétences")));
    // The column headings sit at 44 and end at 60 in this 62-high band. Their split at 300,
    // leaving 223 for the teachers, must match the data band below or the framed cells no longer
    // line up.
    bandes.append(
        JsonBand(QStringLiteral("masterHeader"), QStringLiteral("Eleve"), QString(), 62,
                 {MemoComp(QStringLiteral("[Nom] [Prenom]"), 0, kLargeurComp, 0, 18, true, 11),
                  MemoComp(QStringLiteral("[Degre] - [Annee]"), 0, kLargeurComp, 20),
                  MemoComp(QStringLiteral("Cours"), 0, 300, 44, 16, true, 9, QStringLiteral("left"), true),
                  MemoComp(QStringLiteral("Professeur(s)"), 300, kLargeurComp - 300, 44, 16, true, 9,
                           QStringLiteral("left"), true)}));
    bandes.append(JsonBand(
        QStringLiteral("masterData"), QStringLiteral("Matiere"), QStringLiteral("frMasterDataSet"), 16,
        {MemoComp(QStringLiteral("[Matiere]"), 0, 300, 0, 16, false, 9, QStringLiteral("left"), true),
         MemoComp(QStringLiteral("[NomProf]"), 300, kLargeurComp - 300, 0, 16, false, 9,
                  QStringLiteral("left"), true)}));
    return GabaritComp(nom, bandes);
}

// The pupil, each subject and under it its competences, one column a period.
QByteArray CompetencesComp(const QString &nom)
{
    // The label takes whatever the period columns leave, so changing their number or width keeps
    // the table exactly as wide as the page.
    const double libelle = kLargeurComp - kPeriodesComp * kColonnePeriodeComp;
    QJsonArray titres{
        MemoComp(QStringLiteral("[Nom] [Prenom]"), 0, kLargeurComp, 0, 18, true, 11),
        MemoComp(QStringLiteral("Compétences"), 0, libelle, 22, 16, true, 9, QStringLiteral("left"), true)};
    QJsonArray valeurs{
        MemoComp(QStringLiteral("[Competence]"), 0, libelle, 0, 14, false, 8, QStringLiteral("left"), true)};
    // Heading and value cells are added in the same pass with the same x, which keeps them aligned
    // across two different bands. For k = 1, x is 331 and the field is [P1Evaluation]; for k = 4,
    // x is 475 and the cell ends at 523.
    for (int k = 1; k <= kPeriodesComp; ++k) {
        const double x = libelle + (k - 1) * kColonnePeriodeComp;
        titres.append(MemoComp(QStringLiteral("P%1").arg(k), x, kColonnePeriodeComp, 22, 16, true, 9,
                               QStringLiteral("center"), true));
        valeurs.append(MemoComp(QStringLiteral("[P%1Evaluation]").arg(k), x, kColonnePeriodeComp, 0, 14,
                                false, 8, QStringLiteral("center"), true));
    }
    QJsonArray bandes;
    bandes.append(EnTeteComp(QStringLiteral("Evaluation des compétences")));
    bandes.append(JsonBand(QStringLiteral("masterHeader"), QStringLiteral("Eleve"), QString(), 40, titres));
    bandes.append(JsonBand(QStringLiteral("masterData"), QStringLiteral("Matiere"),
                           QStringLiteral("frMasterDataSet"), 18,
                           {MemoComp(QStringLiteral("[Matiere]"), 0, kLargeurComp, 2, 16, true, 9)}));
    bandes.append(JsonBand(QStringLiteral("detailData"), QStringLiteral("Competence"),
                           QStringLiteral("frDetailDataSet"), 14, valeurs));
    return GabaritComp(nom, bandes);
}

// Absences of the periods and of the year, the communication, signatures.
QByteArray SignatureComp(const QString &nom)
{
    QJsonArray absences{
        MemoComp(QStringLiteral("[Nom] [Prenom] - [Periode]"), 0, kLargeurComp, 0, 18, true, 11),
        MemoComp(QStringLiteral("Absences (demi-jours)"), 0, 160, 26, 16, true, 9, QStringLiteral("left"),
                 true),
        MemoComp(QStringLiteral("Justifiées"), 160, 80, 26, 16, true, 9, QStringLiteral("center"), true),
        MemoComp(QStringLiteral("Injustifiées"), 240, 80, 26, 16, true, 9, QStringLiteral("center"), true)};
    // Each entry is the suffix of the absence fields: "P1" gives [ABSJUSP1] and [ABSNJUSP1]. The
    // last one is empty and gives the yearly fields [ABSJUS] and [ABSNJUS].
    const QStringList lignes{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"), QString()};
    for (int i = 0; i < lignes.size(); ++i) {
        // Rows start at 42, where the heading cells end (26 + 16), and follow without a gap: 42,
        // 58, 74 and 90. The last ends at 106, so a further row would run into the communication
        // heading at 118.
        const double y = 42 + i * 16;
        const QString suffixe = lignes.at(i);
        absences.append(
            MemoComp(suffixe.isEmpty() ? QStringLiteral("Année") : QStringLiteral("Période %1").arg(i + 1), 0,
                     160, y, 16, false, 9, QStringLiteral("left"), true));
        absences.append(MemoComp(QStringLiteral("[ABSJUS%1]").arg(suffixe), 160, 80, y, 16, false, 9,
                                 QStringLiteral("center"), true));
        absences.append(MemoComp(QStringLiteral("[ABSNJUS%1]").arg(suffixe), 240, 80, y, 16, false, 9,
                                 QStringLiteral("center"), true));
    }
    absences.append(MemoComp(QStringLiteral("Communication à l'élève"), 0, kLargeurComp, 118, 16, true));
    absences.append(MemoComp(QStringLiteral("[COMMELEVE]"), 0, kLargeurComp, 136, 40, false, 9,
                             QStringLiteral("left"), true));
    // Three columns of 170 with gaps of 6 end at 522. The captions end at 212, and the band's
    // height of 250 leaves 38 below them.
    absences.append(MemoComp(QStringLiteral("Le titulaire"), 0, 170, 196, 16, true));
    absences.append(MemoComp(QStringLiteral("La direction"), 176, 170, 196, 16, true));
    absences.append(MemoComp(QStringLiteral("Les parents"), 352, 170, 196, 16, true));
    QJsonArray bandes;
    bandes.append(EnTeteComp(QStringLiteral("Bulletin de compétences")));
    bandes.append(JsonBand(QStringLiteral("masterData"), QStringLiteral("Signature"),
                           QStringLiteral("frMasterDataSet"), 250, absences));
    return GabaritComp(nom, bandes);
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. A name added here also needs its branch in ModeleBulletinCompetences, which would
// otherwise return nothing for it.
const QStringList &NomsModelesCompetences()
{
    static const QStringList noms{QStringLiteral("BulletinFullCompetence"),
                                  QStringLiteral("BulletinFullCompetencePart1"),
                                  QStringLiteral("BulletinFullCompetencePart2")};
    return noms;
}

// The comparison is exact, letter case included. An unknown name yields an empty QByteArray, which
// the caller can test with isEmpty().
QByteArray ModeleBulletinCompetences(const QString &nom)
{
    if (nom == QLatin1String("BulletinFullCompetence"))
        return CompetencesComp(nom);
    if (nom == QLatin1String("BulletinFullCompetencePart1"))
        return MatieresComp(nom);
    if (nom == QLatin1String("BulletinFullCompetencePart2"))
        return SignatureComp(nom);
    return {};
}
