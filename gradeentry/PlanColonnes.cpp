/*
 * Plans the columns of the grade entry grid and words the texts that go with them, working from
 * plain values without drawing or storing anything. PlanGrille starts the plan, puts the threshold
 * column first when there is one, and passes it on: one function plans the open period for entry,
 * the other a read-only view of all periods with totals. The remaining functions format numbers,
 * choose the message for a refused grade, average a column and find a pupil's line for a subject.
 * A prefix can recur under several periods, so a column is identified by its prefix together with
 * its band and period indexes.
 */
#include "gradeentry/PlanColonnes.h"

#include "core/base/NumberRoutines.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/school/Classe_Matieres.h"

#include <cmath>

namespace PlanColonnes {

namespace {

constexpr int kLimiteRemarquesLongues = 1000;
constexpr int kLimiteRemarquesCourtes = 100;
// Both the usual width and the lower limit when the column is stretched to fill the grid.
constexpr int kLargeurRemarques = 250;
constexpr int kLargeurCommentaires = 110;
constexpr int kLargeurTotaux = 33;
constexpr int kLargeurSeuil = 40;

// Band and periods are left at their defaults, since this column stands before the period bands;
// the two planning functions set periodeCellules later.
Colonne PlanColonneSeuil()
{
    Colonne c;
    c.prefixe = QString(kSeuil);
    c.largeur = kLargeurSeuil;
    c.ligne1 = QStringLiteral("Tot.");
    c.lectureSeule = true;
    c.ellipse = true;
    c.gras = true;
    return c;
}

QString PlanTitreCote(bool seuilCumulatif)
{
    return seuilCumulatif ? QStringLiteral("C.S.") : QStringLiteral("Cote");
}

// Row 1 of a behaviour column.
QString PlanLigne1Comportement(const Entree &e, const Periode &p)
{
    // Tested before the behaviour type because it overrides it: such a subject shows "TB" even
    // where the period has a numeric maximum.
    if (e.generation == 1 && e.typeTotal == 10 && e.typeMatiereClasse == 1)
        return QStringLiteral("TB");
    if (p.typeComportement == 1)
        return TexteNombre(p.coteComportementMax);
    if (p.typeComportement == 2)
        return QStringLiteral("TB");
    return {};
}

// Both views ask this one rule, so the attitude column appears in both or in neither.
bool PlanAvecAttitude(const Entree &e)
{
    return e.typeTotal == 3 || (e.generation == 1 && e.typeTotal == 9);
}

Plan PlanPeriodeActive(const Entree &e, Plan plan)
{
    const int ouvert = e.indexOuvert;
    // Without a valid open period the threshold column already in the plan goes too, and the
    // return comes before edition is set.
    if (ouvert < 0 || ouvert >= e.periodes.size()) {
        plan.aucunePeriode = true;
        plan.colonnes.clear();
        return plan;
    }
    const Periode &p = e.periodes.at(ouvert);
    plan.bandes.append({p.libelle, kCouleurTitre});
    const int bande = int(plan.bandes.size()) - 1;
    // New columns are gathered apart from plan.colonnes, so that the band and heading period set
    // near the end reach them and not the threshold column.
    QList<Colonne> colonnes;
    // The reference returned points into the list, and a further call may move its elements:
    // finish with one column before adding the next.
    auto ajoute = [&colonnes](const QString &prefixe, const QString &titre, int largeur,
                              const QString &ligne1) -> Colonne & {
        Colonne c;
        c.prefixe = prefixe;
        c.titre = titre;
        c.largeur = largeur;
        c.ligne1 = ligne1;
        colonnes.append(c);
        return colonnes.last();
    };

    // Type 3 has a grade column only with a threshold, and its row 1 then stays empty because
    // seuilCumulatif is true.
    if (e.typeTotal != 3 || e.seuil) {
        QString ligne1 = TexteNombre(p.coteTotale);
        if (plan.seuilCumulatif)
            ligne1.clear();
        else if (e.generation == 1 && (e.typeTotal == 10 || e.typeTotal == 12) && e.typeMatiereClasse == 1)
            ligne1 = QStringLiteral("TB");
        ajoute(QString(kCotationMatiere), PlanTitreCote(plan.seuilCumulatif), 35, ligne1);
    }
    if (p.typeComportement != 0)
        ajoute(QString(kCotationComportement), QStringLiteral("Comp"), 35, PlanLigne1Comportement(e, p));
    // The scale follows the behaviour type: type 2 shows "TB"; otherwise generation 1 shows the
    // behaviour maximum and generation 2 nothing.
    if (PlanAvecAttitude(e)) {
        QString ligne1;
        if (p.typeComportement == 2)
            ligne1 = QStringLiteral("TB");
        else if (e.generation == 1)
            ligne1 = TexteNombre(p.coteComportementMax);
        ajoute(QString(kAttitudeTravail), QStringLiteral("A.T."), 35, ligne1);
    }
    // Uses the attitude prefix under another title. PlanAvecAttitude refuses type 13, so the
    // prefix cannot occur twice in this plan.
    if (e.generation == 1 && e.typeTotal == 13)
        ajoute(QString(kAttitudeTravail), QStringLiteral("SAV."), 35, TexteNombre(p.coteTotale));
    if (e.generation == 1 && (e.typeTotal == 11 || e.typeTotal == 12) && p.typePeriode != 4) {
        // A maximum of 0 leaves the heading empty instead of showing "0".
        QString ligne1 = p.coteTotale == 0 ? QString() : TexteNombre(p.coteTotale);
        if (e.typeTotal == 12 && e.typeMatiereClasse == 1)
            ligne1.clear();
        ajoute(QString(kEvaluation), QStringLiteral("Eval."), 35, ligne1);
    }

    // A remark longer than its editor would be cut at the next edit: from
    // 2020 on both generations take what the line stores.
    const int limite = e.depuis2020 ? kLimiteRemarquesLongues : kLimiteRemarquesCourtes;
    Colonne &remarques =
        ajoute(QString(kRemarques), QStringLiteral("Remarques"), kLargeurRemarques, QString());
    remarques.maxCaracteres = limite;
    if (e.generation == 1) {
        remarques.alignement = Alignement::Gauche;
        if (e.depuis2020) {
            // The sum starts from kLargeurEleves because no column of the plan accounts for that
            // width.
            int autres = kLargeurEleves;
            for (const Colonne &c : plan.colonnes)
                autres += c.largeur;
            // The remarks column is left out of the sum, or its provisional width would be taken
            // from the room it is meant to fill.
            for (const Colonne &c : colonnes)
                if (c.prefixe != kRemarques)
                    autres += c.largeur;
            // With a grid of 1200, other columns of 300 and a panel of 200, the width is 1200 -
            // 300 - 200 - 40 = 660. A grid of 700 would leave 160, so the minimum of 250 applies.
            remarques.largeur =
                std::max(kLargeurRemarques, e.largeurGrille - autres - e.largeurPanneauInfo - 40);
        }
    }
    // The cell is read-only and carries a button. Its limit stays at the short one even from 2020
    // on, unlike that of the remarks.
    if (e.generation == 2 && e.commentBul) {
        Colonne &c =
            ajoute(QString(kCommentaire), QStringLiteral("Commentaires"), kLargeurCommentaires, QString());
        c.lectureSeule = true;
        c.bouton = true;
        c.maxCaracteres = kLimiteRemarquesCourtes;
    }
    for (Colonne &c : colonnes) {
        c.bande = bande;
        c.periodeLigne1 = ouvert;
        c.periodeCellules = ouvert;
    }
    // Must run before the append: at this point the plan holds at most the threshold column, which
    // takes the open period for its cells but keeps its own band and heading.
    for (Colonne &c : plan.colonnes)
        c.periodeCellules = ouvert;
    plan.colonnes.append(colonnes);
    plan.edition = true;
    return plan;
}

// Each period adds a band and its columns straight to the plan. Three periods with only a grade
// column, for a type other than 3, give four bands and six columns, the totals included.
Plan PlanApercuAnnuel(const Entree &e, Plan plan)
{
    // An index out of range becomes -1, so the attitude test below cannot read outside the list.
    const int ouvert = e.indexOuvert >= 0 && e.indexOuvert < e.periodes.size() ? e.indexOuvert : -1;
    for (int i = 0; i < e.periodes.size(); ++i) {
        const Periode &p = e.periodes.at(i);
        plan.bandes.append({p.libelle, kCouleurTitre});
        const int bande = int(plan.bandes.size()) - 1;
        auto ajoute = [&plan, bande, i](const QString &prefixe, const QString &titre, const QString &ligne1,
                                        int periodeLigne1) {
            Colonne c;
            c.prefixe = prefixe;
            c.titre = titre;
            c.ligne1 = ligne1;
            c.bande = bande;
            c.periodeLigne1 = periodeLigne1;
            // A period without grade nor behaviour column would move a
            // counter of periods off its heading: each column reads its own.
            c.periodeCellules = i;
            c.lectureSeule = true;
            plan.colonnes.append(c);
        };
        if (e.typeTotal != 3 || e.seuil)
            ajoute(QString(kCotationMatiere), PlanTitreCote(plan.seuilCumulatif),
                   plan.seuilCumulatif ? QString() : TexteNombre(p.coteTotale), i);
        if (p.typeComportement != 0)
            ajoute(QString(kCotationComportement), QStringLiteral("Comp"), PlanLigne1Comportement(e, p), i);
        if (PlanAvecAttitude(e)) {
            // The attitude heading follows the open period in every band, not the band's own: if
            // the open one has behaviour type 2, all of them show "TB".
            const bool tb = ouvert >= 0 && e.periodes.at(ouvert).typeComportement == 2;
            ajoute(QString(kAttitudeTravail), QStringLiteral("A.T."), tb ? QStringLiteral("TB") : QString(),
                   ouvert);
        }
    }
    if (e.typeTotal != 3) {
        plan.bandes.append({QStringLiteral("TOTAUX"), kCouleurTitre});
        const int bande = int(plan.bandes.size()) - 1;
        // The totals are attached to the last period. With no periods the index is -1 and the
        // three columns are still planned.
        const int derniere = int(e.periodes.size()) - 1;
        for (const auto &[prefixe, titre] :
             {std::pair{kTotalAn, QStringLiteral("Total")}, std::pair{kTotalMax, QStringLiteral("Max")},
              std::pair{kPourcent, QStringLiteral("%")}}) {
            Colonne c;
            c.prefixe = QString(prefixe);
            c.titre = titre;
            c.largeur = kLargeurTotaux;
            c.bande = bande;
            c.periodeLigne1 = derniere;
            c.periodeCellules = derniere;
            c.lectureSeule = true;
            c.couleurFond = kCouleurTotaux;
            c.texteGris = true;
            plan.colonnes.append(c);
        }
        plan.ligneMoyenne = true;
    }
    // The first column is the threshold one only when seuilCumulatif is set; without that test
    // this would change a period's column or a total.
    if (plan.seuilCumulatif && !e.periodes.isEmpty())
        plan.colonnes.first().periodeCellules = 0;
    return plan;
}

} // namespace

QString MessageMatiereManquante()
{
    return QStringLiteral("Le bulletin des élèves affichés semble ne pas contenir la matière actuellement "
                          "choisie.\r\nVeuillez forcer une réinitialisation des grilles avant de poursuivre "
                          "l'encodage");
}

QString MessageNonSauvegardee()
{
    return QStringLiteral(
        "Attention ! Votre cote n'a pas été sauvegardée. Veuillez contacter votre responsable Quio.");
}

QString MessageSansModele(const QString &grilleCode)
{
    return QStringLiteral("Aucun bulletin n'est assigné à la grille de cours : ") + grilleCode;
}

QString MessageRemarqueCoupee(int limite)
{
    // The marker occurs twice in the text, and one arg call fills both places.
    return QStringLiteral(
               "La remarque ne peut dépasser %1 caractères : seuls les %1 premiers ont été enregistrés.")
        .arg(limite);
}

Plan PlanGrille(const Entree &entree, Onglet onglet)
{
    Plan plan;
    // Must be set before either planning function runs: both read it to choose the grade title and
    // to empty its row 1.
    plan.seuilCumulatif = entree.typeTotal == 3 && entree.seuil;
    if (plan.seuilCumulatif)
        plan.colonnes.append(PlanColonneSeuil());
    return onglet == Onglet::PeriodeActive ? PlanPeriodeActive(entree, plan) : PlanApercuAnnuel(entree, plan);
}

QString TexteNombre(double valeur)
{
    // Seven digits: a maximum stored as a float reads back as typed.
    return EvalNumbers::FormatGeneral(valeur, 7);
}

QString TexteTotal(double valeur)
{
    // An infinite or undefined value, such as a division by zero gives, leaves the text empty.
    if (!std::isfinite(valeur))
        return {};
    if (std::fabs(valeur) >= 1000)
        return EvalNumbers::FormatGeneral(valeur, 3);
    // Rounding comes first and the two decimals after, so a value rounded to 12.3 is written
    // "12.30".
    QString texte = QString::number(EvalNumbers::RoundGeneral(valeur, 3), 'f', 2);
    // QString::number writes a point whatever the locale, hence the replacement.
    texte.replace(QLatin1Char('.'), QChar(kDecimalSeparator));
    return texte;
}

QString NormaliseCote(const QString &texte)
{
    // Only outer spaces and points change, so a code such as "NC" passes through as typed.
    QString normal = texte.trimmed();
    normal.replace(QLatin1Char('.'), QChar(kDecimalSeparator));
    return normal;
}

// The order of the tests matters: within a prefix, the lettered and special cases come before the
// general one, which would otherwise answer for them. An unknown prefix gives an empty text.
QString MessageRefus(const Refus &r)
{
    const QString horsBornes =
        QStringLiteral("La cote introduite est incorrecte.\r\nLa cote doit être comprise entre 0 et ");
    const QString comportement =
        QStringLiteral("La cote introduite est incorrecte. Les valeurs possibles sont : \r\n\r\n");
    const bool gen1 = r.generation == 1;
    if (r.prefixe == kCotationMatiere) {
        if (gen1 && (r.typeTotal == 10 || r.typeTotal == 12) && r.typeMatiereClasse == 1)
            return QStringLiteral("Les valeurs autorisées sont : TB - B - S - F - I");
        if (gen1 && r.typeTotal == 11)
            return horsBornes + TexteNombre(r.maximumPeriode);
        if (gen1 && r.typePeriodeModele == 7)
            return QStringLiteral("Les valeurs autorisées sont : TB - B - F - I");
        if (r.seuil) {
            double stockee = 0;
            // A stored grade that cannot be read counts as 0.
            if (!EvalNumbers::ReadNumber(r.coteStockee, &stockee, true))
                stockee = 0;
            // The stored grade is added back because the new one replaces it. With a threshold of
            // 100, a total of 62.5 and a stored 12.5, the limit is 100 - 62 + 12 = 50; the total
            // and the grade are truncated separately.
            const double reste = r.valeurSeuil - std::trunc(r.totalAnnuel) + std::trunc(stockee);
            return horsBornes + TexteNombre(reste);
        }
        return horsBornes + TexteNombre(r.maximumPeriode);
    }
    if (r.prefixe == kEvaluation)
        return horsBornes + TexteNombre(r.maximumLigne);
    // Here the attitude prefix holds a numeric grade, so this must precede the behaviour message
    // below.
    if (r.prefixe == kAttitudeTravail && gen1 && r.typeTotal == 13)
        return horsBornes + TexteNombre(r.maximumLigne);
    if (r.prefixe == kAttitudeTravail || r.prefixe == kCotationComportement) {
        if (gen1 && r.typeTotal == 10 && r.typeMatiereClasse == 1)
            return QStringLiteral("Les valeurs autorisées sont : TB - B - S - I");
        return comportement + r.aideComportement;
    }
    return {};
}

QString MoyenneColonne(const QStringList &cellules)
{
    double somme = 0;
    int nombre = 0;
    for (const QString &cellule : cellules) {
        double v = 0;
        // A cell that does not read as a number is left out of both sum and count, not taken as 0:
        // 12, 15 and one such cell give 27 / 2 = 13.5, shown as 14.
        if (EvalNumbers::ReadNumber(cellule, &v, true)) {
            somme += v;
            ++nombre;
        }
    }
    // Avoids dividing by zero when no cell could be read.
    if (nombre == 0)
        return {};
    return QString::number(RoundHalfUp(somme / nombre));
}

// The last column fails below 50 whatever its row 1 says; any other fails below half its row 1
// maximum. Against 20, an average of 9 fails and 10 passes; a row 1 without a readable number
// never fails.
bool MoyenneEnEchec(const QString &moyenne, const QString &ligne1, bool derniereColonne)
{
    double v = 0;
    if (!EvalNumbers::ReadNumber(moyenne, &v, true))
        return false;
    if (derniereColonne)
        return v < 50;
    double maximum = 0;
    return EvalNumbers::ReadNumber(ligne1, &maximum, true) && v < maximum / 2;
}

TBulletinEleveMatiere *LigneDeMatiere(TBulletinElevePeriode *periode, const TMatiere *entree,
                                      const TProfesseur *professeur)
{
    if (!periode || !entree)
        return nullptr;
    TBulletinEleveMatieres *lignes = periode->GetMatieres();
    // A child subject replaces the entry for the search by identifier, while the teacher search
    // below still receives the entry itself.
    const TMatiere *propre = entree->MatiereEnfant ? entree->MatiereEnfant : entree;
    if (TBulletinEleveMatiere *ligne = lignes->GetByMatiere(propre->Id))
        return ligne;
    // Tried only after the direct search fails. Without a teacher the result is null, which
    // callers must handle as no line for this subject.
    return professeur ? lignes->GetByProfesseurMatiere(professeur, entree) : nullptr;
}

} // namespace PlanColonnes
