/*
 * Supplies the sanctions manager with its rows, print choices and planning titles, and marks
 * ticked days as carried out. Loading turns each planned day into a row of display text that keeps
 * a pointer to its source item. Validation later uses that pointer and the row's fact id to find
 * the same day in the pupil's register, so the loaded list must stay alive until then. Print
 * titles and print actions are tied together by position alone.
 */
#include "discipline/GestionSanctions.h"

#include "core/SaveTransaction.h"
#include "core/base/DateRoutines.h"
#include "discipline/Class_Discipline.h"
#include "discipline/DisciplineEcole.h"
#include "model/school/Classe_Implantation.h"
#include "model/student/Class_Eleve.h"

#include <QHash>
#include <QSet>
#include <map>

// Day 2 of 3 gives "Retenue (2/3)"; a count of 0 or 1 leaves the type alone.
QString TexteSanctionGestion(const QString &type, int rang, int nombre)
{
    if (nombre <= 1)
        return type;
    return type + QStringLiteral(" (") + QString::number(rang) + QLatin1Char('/') + QString::number(nombre) +
           QLatin1Char(')');
}

TListeGestionSanctions ChargeLignesSanctions(TEcole *ecole, const QString &famille, TDateTime debut,
                                             TDateTime fin, bool toutes)
{
    TListeGestionSanctions r;
    if (!ecole)
        return r;
    ecole->GetFaitsDisciplineParFamille(famille, toutes, debut, fin, r.Source);
    r.MultiSite = ecole->IsMultiImplantation();
    r.Lignes.reserve(r.Source.Items.size());
    for (TDisciplineEleve *e : r.Source.Items) {
        TEleve *eleve = ecole->GetEleveById(e->Id);
        // Items of unknown pupils give no row, so a row's position can differ from its item's
        // position in Source.
        if (!eleve)
            continue;
        TLigneGestionSanction l;
        l.Item = e;
        l.EleveId = e->Id;
        // Only the first fact id is kept, 0 when there is none; ValideSanctionsCochees searches
        // the register by it.
        l.FaitId = e->Faits.isEmpty() ? 0 : e->Faits.first().toInt();
        l.Eleve = eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM;
        if (eleve->Classe) {
            l.Classe = eleve->Classe->GetLibelle();
            if (r.MultiSite)
                l.Site = eleve->Classe->GetImplantation();
        }
        l.Sanction = TexteSanctionGestion(e->TypeSanction, e->RangSeance, e->NbSeances);
        l.Date = FormatDateShort2(e->DateSanction);
        l.Debut = FormatTimeOrEmpty(e->HeureDebut);
        l.Fin = FormatTimeOrEmpty(e->HeureFin);
        l.Intervenant = e->NomProfesseur;
        l.Courrier = !e->DateCourrier.IsZero();
        l.Agravation = e->Agravation;
        l.Realise = e->Realise;
        r.Lignes.append(l);
    }
    return r;
}

QString TexteStatutGestion(int nombre)
{
    return nombre > 0 ? QStringLiteral(" Nombre total de sanction : ") + QString::number(nombre) : QString();
}

namespace {

QString TitrePlanningGestion(const QString &famille)
{
    return QStringLiteral("Planning des ") + famille + QLatin1Char('s');
}

} // namespace

// The order matters: ActionImpressionGestion receives the position of the chosen title. Adding or
// moving a title here means changing the indexes there too.
QStringList TitresImpressionGestion(const QString &famille)
{
    if (famille == QLatin1String("Retenue"))
        return {QStringLiteral("Billet de retenue et lettre aux parents"),
                QStringLiteral("Billet de retenue"), QStringLiteral("Lettre aux parents"),
                TitrePlanningGestion(famille)};
    if (famille == QLatin1String("Renvoi"))
        return {QStringLiteral("Lettre aux parents"), TitrePlanningGestion(famille)};
    return {TitrePlanningGestion(famille)};
}

TActionImpressionGestion ActionImpressionGestion(const QString &famille, int index)
{
    using A = TActionImpressionGestion;
    if (famille == QLatin1String("Retenue")) {
        // The first three detention titles use their position directly as the document kind; the
        // exclusion letter takes kind 3.
        if (index >= 0 && index <= 2)
            return {A::Documents, index};
        if (index == 3)
            return {A::Planning, 0};
    } else if (famille == QLatin1String("Renvoi")) {
        if (index == 0)
            return {A::Documents, 3};
        if (index == 1)
            return {A::Planning, 1};
    } else if (famille == QLatin1String("Punition")) {
        if (index == 0)
            return {A::Planning, 2};
    }
    // An index outside the family's titles, such as -1 for no selection, ends here with Aucune and
    // kind 0.
    return {};
}

QString NomPlanningGestion(int kind, TDateTime debut, TDateTime fin)
{
    static const QStringList noms{QStringLiteral("Planning des retenues du "),
                                  QStringLiteral("Planning des exclusions du "),
                                  QStringLiteral("Planning des punitions du ")};
    // A kind outside 0 to 2 yields an empty prefix, leaving only the period.
    return noms.value(kind) + FormatPeriodFull(debut, fin);
}

QString TypeCheckPlanning(int kind)
{
    return kind == 0 ? QStringLiteral("Présent") : QStringLiteral("Réalisé");
}

// Year 2024 gives 1 September 2024 to 30 June 2025.
void PeriodeAnneeGestion(int annee, TDateTime &debut, TDateTime &fin)
{
    debut = TDateTime::EncodeDate(annee, 9, 1);
    fin = TDateTime::EncodeDate(annee + 1, 6, 30);
}

// Groups the rows by pupil, loads a register reduced to the ticked facts, marks the days found and
// saves each changed register, then commits once for all. The rows' Item pointers are read here,
// so the list that owns them must still exist.
int ValideSanctionsCochees(TEcole *ecole, const QList<const TLigneGestionSanction *> &lignes,
                           const QString &controleur, QStringList &absents)
{
    absents.clear();
    if (!ecole)
        return 0;
    // One reduced register a pupil, over all its ticked facts: a second
    // register for the same pupil would free the first before the commit.
    std::map<int, QList<const TLigneGestionSanction *>> parEleve;
    // Null rows and rows already shown as carried out are dropped without being reported as
    // absent.
    for (const TLigneGestionSanction *l : lignes)
        if (l && !l->Realise)
            parEleve[l->EleveId].append(l);
    QList<TEleve *> touches;
    auto absent = [&absents](const TLigneGestionSanction *l) {
        const QString texte =
            l->Eleve + QStringLiteral(" : ") + l->Sanction + QStringLiteral(" du ") + l->Date;
        if (!absents.contains(texte))
            absents << texte;
    };
    int marques = 0;
    try {
        // Opened outside the loop so that a failure on a later pupil also cancels the saves of the
        // earlier ones.
        TSaveTransaction tx;
        for (const auto &[eleveId, liste] : parEleve) {
            TEleve *eleve = ecole->GetEleveById(eleveId);
            if (!eleve) {
                for (const TLigneGestionSanction *l : liste)
                    absent(l);
                continue;
            }
            QStringList faits;
            // Two ticked days of fact 12 pass "12" only once.
            for (const TLigneGestionSanction *l : liste)
                if (!faits.contains(QString::number(l->FaitId)))
                    faits << QString::number(l->FaitId);
            // Noted before the register is loaded, so the pupil is released even if loading
            // throws.
            touches << eleve;
            TRegistreDisciplineReduit *registre = eleve->InitRegistreDisciplineReduit(faits);
            bool change = false;
            for (const TLigneGestionSanction *l : liste) {
                TFaitDiscipline *fait = registre->FindFaitById(l->FaitId);
                THoraireSanction *jour =
                    fait && l->Item ? fait->RechercheHoraireByDate(DateOnly(l->Item->DateSanction)) : nullptr;
                if (!jour) {
                    absent(l);
                    continue;
                }
                // The day may have been marked since the rows were loaded, or ticked twice. It is
                // then neither counted nor reported, and the controller already recorded is kept.
                if (jour->Realise)
                    continue;
                jour->Realise = true;
                jour->Controleur = controleur;
                TSanction *sanction = jour->ParentSanction;
                if (sanction) {
                    sanction->AddHoraireSanction(jour);
                    fait->AddSanction(sanction);
                }
                change = true;
                ++marques;
            }
            if (change)
                registre->Save();
        }
        tx.Commit();
    } catch (...) {
        // Releasing the registers drops marks that exist in memory but were never committed.
        for (TEleve *e : touches)
            e->ReleaseRegistreDiscipline();
        throw;
    }
    // Released only after the commit, since the registers must live until then; no fact or day
    // taken from them may be used past this point.
    for (TEleve *e : touches)
        e->ReleaseRegistreDiscipline();
    return marques;
}

QString MessageSanctionsAbsentes(const QStringList &absents)
{
    if (absents.isEmpty())
        return {};
    return QStringLiteral("Ces sanctions n'existent plus et n'ont pas été validées :\n") +
           absents.join(QLatin1Char('\n'));
}
