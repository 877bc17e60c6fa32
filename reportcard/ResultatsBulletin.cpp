/*
 * Builds the texts, colours and flags of the results panel from a report card and plain values,
 * and stores the decision taken for a pupil. The text builders read their arguments and return
 * small value structs, so they need no order of calls. MoyennesMatieres finds the subject lines
 * and words them through two file-local helpers; totals and group averages are printed by
 * TextePourcentageDeuxDecimales. EnregistreDecision is the one function that changes its
 * arguments: it may ask for confirmation, clears parts of the request, writes to the pupil and
 * then notifies.
 */
#include "reportcard/ResultatsBulletin.h"

#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/school/Classe_MatieresClasse.h"

#include <cmath>

TIdentiteTextes TextesIdentite(const QString &nomMajuscule, const QString &prenom, const QString &libelleClasse,
                               int age, int niveau, const QString &sexeType, TDateTime naissance)
{
    TIdentiteTextes t;
    t.Nom = nomMajuscule + QLatin1Char(' ') + prenom;
    t.Classe = libelleClasse;
    t.Age = QString::number(age) + QStringLiteral(" ans");
    if (niveau <= 2) {
        // Only a type that starts with a capital F gives the feminine form; an empty or other
        // value falls to "né le".
        t.Age += sexeType.startsWith(QLatin1Char('F')) ? QStringLiteral(" (née le ") : QStringLiteral(" (né le ");
        t.Age += naissance.ToDate().toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(')');
    }
    return t;
}

QString TextePourcentageAnnuel(float pourcentage)
{
    return QStringLiteral("Pourcentage Annuel : ") + EvalNumbers::FormatGeneral(pourcentage, 3) +
           QLatin1Char('%');
}

QString TexteAvertissementHeures(float pourcentage, bool echec70PourcentHeures)
{
    // The threshold is tested on the figure RoundGeneral returns, not on the raw float.
    if (EvalNumbers::RoundGeneral(pourcentage) >= 50 && echec70PourcentHeures)
        return QStringLiteral("Echec dans plus de 70% des heures");
    return {};
}

QString TextePourcentageDeuxDecimales(double pourcentage)
{
    // Ties away from zero, as the other figures of the card are printed.
    const double arrondi = std::round(pourcentage * 100) / 100;
    // QString::number writes a dot whatever the locale, so the comma is put in by hand. 62.125
    // becomes 6212.5, rounds to 6213 and prints as "62,13 %".
    return QString::number(arrondi, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" %");
}

namespace {

// Null stands for "no lines", for a missing card as well as for one without periods; the loop in
// MoyennesMatieres tests for it.
TBulletinEleveMatieres *LignesPremierePeriodeResultat(TBulletinEleve *bulletin)
{
    if (!bulletin || bulletin->GetPeriodes()->Count() == 0)
        return nullptr;
    return bulletin->GetPeriodes()->GetItem(0)->GetMatieres();
}

QString LigneMatiereSession1(const TBulletinEleveMatiere *l)
{
    QString pourcentage;
    l->GetPourcentageAnnuelTexte(pourcentage);
    const TMatiereClasse *mc = l->GetMatiereClasse();
    const QString debut = QStringLiteral("   ") + l->GetLibelleMatiere() + QStringLiteral(" : ");
    // With a SEUIL of 1 or more, a subject of a type other than 3 shows its percentage alone. The
    // others, and a line without class subject, also show the points, in the form "total/max
    // (percentage %)".
    if (mc && mc->TYPE_MATIERE != 3 && mc->SEUIL >= 1)
        return debut + pourcentage + QStringLiteral(" %");
    return debut + EvalNumbers::FormatGeneral(l->GetTotal(), 4) + QLatin1Char('/') +
           EvalNumbers::FormatGeneral(l->GetTotalMax(), 4) + QStringLiteral("   (") + pourcentage +
           QStringLiteral(" %)");
}

} // namespace

// Any session other than 2 is handled as the first. Type 8 selects the science wording and total
// and any other type the history-geography ones, while the lines themselves are filtered on the
// exact typeMatiere. The history-geography title is left empty outside session 2.
TMoyennes MoyennesMatieres(TBulletinEleve *bulletin, int typeMatiere, int session)
{
    TMoyennes m;
    const bool sciences = typeMatiere == 8;
    if (session == 2)
        m.Titre = sciences ? QStringLiteral("Moyennes cours de sciences (2e session)")
                           : QStringLiteral("Moyennes cours histoire - géo (2e session)");
    else
        m.Titre = sciences ? QStringLiteral("Moyennes cours de sciences") : QString();
    TBulletinEleveMatieres *lignes = LignesPremierePeriodeResultat(bulletin);
    for (int i = 0; lignes && i < lignes->Count(); ++i) {
        const TBulletinEleveMatiere *l = lignes->GetItem(i);
        const TMatiereClasse *mc = l->GetMatiereClasse();
        if (!mc || mc->TYPE_MATIERE != typeMatiere)
            continue;
        TLigneMoyenne ligne;
        if (session == 2) {
            ligne.Couleur = l->IsEchecAvecSecondeSession() ? TCouleurLigne::Rouge : TCouleurLigne::Noir;
            QString pourcentage;
            l->GetPourcentageSecondeSession(pourcentage);
            ligne.Texte = QStringLiteral("   ") + l->GetLibelleMatiere() + QStringLiteral(" : ") + pourcentage +
                          QStringLiteral(" %");
        } else {
            ligne.Couleur = l->IsEchecAnnuel() ? TCouleurLigne::Rouge : TCouleurLigne::Noir;
            ligne.Texte = LigneMatiereSession1(l);
        }
        m.Lignes << ligne;
    }
    m.Lignes << TLigneMoyenne{QString(), TCouleurLigne::Noir, false};
    // The total comes from the card and is not summed from the lines above, so a line left out of
    // the loop does not change it.
    const float total = sciences ? bulletin->GetPourcentageMatieres8(session == 2 ? 2 : 1)
                                 : bulletin->GetPourcentageMatieres9(session == 2 ? 2 : 1);
    QString libelle;
    if (sciences)
        libelle = QStringLiteral("   Total cours de sciences : ");
    else
        libelle = session == 2 ? QStringLiteral("   Total cours Histoire - Géo : ")
                               : QStringLiteral("   Total cours histoire - géo : ");
    // The colour is decided on the unrounded total: 49.996 prints as "50,00 %" and is still red.
    m.Lignes << TLigneMoyenne{libelle + TextePourcentageDeuxDecimales(total),
                              total >= 50 ? TCouleurLigne::Vert : TCouleurLigne::Rouge, true};
    return m;
}

// Without a card the three lines are still produced, each at 0 and therefore red. A group that
// reaches 50 stays black here, where the total of MoyennesMatieres turns green.
TMoyennes MoyennesEnsembles(TBulletinEleve *bulletin)
{
    TMoyennes m;
    m.Titre = QStringLiteral("Moyennes par ensemble de cours");
    const struct
    {
        int type;
        // The names are narrow literals with accents, which is why they go through fromUtf8 below.
        const char *nom;
    } ensembles[] = {{0, "Cours Généraux"}, {1, "Activité - Cours Techniques"}, {2, "Travaux Pratiques"}};
    for (const auto &e : ensembles) {
        const float p = bulletin ? bulletin->GetPourcentageType(e.type) : 0.0F;
        m.Lignes << TLigneMoyenne{QStringLiteral("   ") + QString::fromUtf8(e.nom) + QStringLiteral(" : ") +
                                      TextePourcentageDeuxDecimales(p),
                                  p >= 50 ? TCouleurLigne::Noir : TCouleurLigne::Rouge, true};
    }
    return m;
}

TAffichageDecision AffichageDecision(int code, int anneeScolaire)
{
    TAffichageDecision a;
    // The two flags exclude each other: code 2 sets RestrictionConseil for 2015 and PanneauAOB for
    // 2016. Any code other than 2, 3 and 30 leaves all three flags false.
    a.RestrictionConseil = code == 2 && anneeScolaire < 2016;
    a.PanneauAOB = code == 2 && anneeScolaire >= 2016;
    a.Ajourne = code == 3 || code == 30;
    return a;
}

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be local to this file.
const QString kQuestionAutreSession = QStringLiteral(
    "Les résultats de cet élèves ont été encodés pour une autre session. Souhaitez-vous remplacer ceux-ci ?");

bool EnregistreDecision(TEleve &eleve, TDecisionDemandee &demande,
                        const std::function<bool(const QString &)> &confirme,
                        const std::function<void(TEleve &)> &notifie)
{
    const tEtudeEleve etude = eleve.GetEtude();
    // The question is asked only when the stored session differs and the stored TYPE_RESULTAT is
    // neither 0 nor 3. A missing `confirme` counts as a refusal. This comes before the clearing
    // below, so a refusal leaves `demande` as it was.
    if (etude.RESULTAT != demande.Session && etude.TYPE_RESULTAT != 0 && etude.TYPE_RESULTAT != 3)
        if (!confirme || !confirme(kQuestionAutreSession))
            return false;
    if (demande.Code != 2)
        for (TRestriction &r : demande.Restrictions)
            r = TRestriction{};
    if (demande.Code != 24)
        for (TRestriction &o : demande.Orientations)
            o = TRestriction{};
    eleve.SetResultat(demande.Session, demande.Code, demande.Orientations, demande.Restrictions,
                      demande.FormesSections, demande.AttestationId, demande.AnneeCourante, demande.Conseil,
                      demande.Restriction);
    // Called after the write, so that the receiver reads the new decision from the pupil.
    if (notifie)
        notifie(eleve);
    return true;
}
