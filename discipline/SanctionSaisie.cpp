/*
 * Checks what is typed for a sanction and carries out two later changes, aggravation and
 * postponement. The readers turn cell text into a TDateTime, and the refusal functions return a
 * message, empty when the action may go on. The two changes modify the objects in memory and save
 * the register inside a TSaveTransaction; if an exception interrupts this, they put the remembered
 * values back by hand and rethrow. Callers must therefore be ready for exceptions.
 */
#include "discipline/SanctionSaisie.h"

#include "core/SaveTransaction.h"
#include "core/base/DateParsing.h"
#include "discipline/Class_Discipline.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

// `jour` is reset before anything is checked, so a refused text leaves it at 0, as an empty one
// does; only the return value tells them apart.
bool LitDateHoraire(const QString &texte, TDateTime &jour)
{
    const QString t = texte.trimmed();
    jour = TDateTime();
    if (t.isEmpty())
        return true;
    static const QRegularExpression forme(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})$"));
    const QRegularExpressionMatch m = forme.match(t);
    if (!m.hasMatch())
        return false;
    int annee = m.captured(3).toInt();
    // Two digits mean this century: "5/9/24" is 5 September 2024 and "99" is 2099.
    if (m.captured(3).size() == 2)
        annee += 2000;
    // The pattern checks only the shape; QDate refuses days such as 31/02.
    const QDate d(annee, m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return false;
    jour = TDateTime::FromDate(d);
    return true;
}

bool LitHeureHoraire(const QString &texte, TDateTime &heure)
{
    QString t = texte.trimmed();
    heure = TDateTime();
    if (t.isEmpty() || t == QLatin1String(":"))
        return true;
    // "14:" as the mask leaves it stands for the full hour.
    if (t.endsWith(QLatin1Char(':')))
        t += QStringLiteral("00");
    // Single digits and an "h" are accepted, so "8h5" reads as 08:05; QTime then refuses 24:00 or
    // 12:60.
    static const QRegularExpression forme(QStringLiteral("^(\\d{1,2})[:h](\\d{1,2})$"));
    const QRegularExpressionMatch m = forme.match(t);
    if (!m.hasMatch())
        return false;
    const QTime h(m.captured(1).toInt(), m.captured(2).toInt());
    if (!h.isValid())
        return false;
    heure = TDateTime::FromTime(h);
    return true;
}

bool CelluleHoraireValide(int colonne, const QString &texte)
{
    TDateTime v;
    if (colonne == chDate)
        return LitDateHoraire(texte, v);
    if (colonne == chDebut || colonne == chFin)
        return LitHeureHoraire(texte, v);
    return true;
}

QString TexteDateHoraire(TDateTime jour)
{
    return jour.IsZero() ? QString() : jour.ToDate().toString(QStringLiteral("dd/MM/yyyy"));
}

QString TexteHeureHoraire(TDateTime heure)
{
    return heure.IsZero() ? QString() : heure.ToTime().toString(QStringLiteral("hh:mm"));
}

QString RefusSanction(const QString &libelle, const QString &famille, bool aUneDate)
{
    // A type without a family needs no date; a blank family counts as none.
    if (libelle.trimmed().isEmpty() || (!famille.trimmed().isEmpty() && !aUneDate))
        return QStringLiteral(
            "La sanction attribuée et une date de sanction sont des informations obligatoires");
    return QString();
}

QString RefusAggravation(const QString &motif, const QString &libelle, bool aUneDate)
{
    if (motif.trimmed().isEmpty() || libelle.trimmed().isEmpty() || !aUneDate)
        return QStringLiteral(
            "Le motif, la sanction attribuée et une date de sanction sont des informations obligatoires.");
    return QString();
}

QString RefusSanctionRealisee(TSanction *sanction)
{
    // The null test must stay first, as the other two call the sanction.
    if (!sanction || sanction->GetIsRealise() || !sanction->GetHoraireSanctionNext())
        return QStringLiteral("Cette sanction a déjà été effectuée.");
    return QString();
}

TFaitDiscipline *AggraveSanction(TRegistreDiscipline &registre, TFaitDiscipline *fait, TSanction *sanction,
                                 THoraireSanction *entree, std::unique_ptr<TFaitDiscipline> nouveau,
                                 std::unique_ptr<TSanction> nouvelleSanction,
                                 const std::function<void()> &avantNouveauFait)
{
    if (!fait || !sanction || !entree || !nouveau || !nouvelleSanction)
        return nullptr;
    nouveau->DateFait = DateOnly(entree->DateSanction);
    nouveau->HeureFait = entree->HeureDebut;
    nouveau->NomProfesseur = fait->NomProfesseur;
    nouveau->AgraveSanction = QStringLiteral("1");
    nouveau->EleveID = registre.EleveID();
    // The old entries stay open when the new fact cannot be dated in the year.
    if (nouveau->DateFait < DateOnly(registre.PremierJour()) ||
        nouveau->DateFait > DateOnly(registre.DernierJour()))
        throw EFaitDisciplineHorsDate();

    // Noted before ValideAgravation closes them, so that a failure reopens only these and entries
    // already done stay done.
    QList<THoraireSanction *> fermees;
    THorairesSanction *horaires = sanction->GetHoraires();
    for (int i = 0; i < horaires->Count(); ++i)
        if (!horaires->GetItem(i)->Realise)
            fermees << horaires->GetItem(i);
    TFaitDiscipline *cree = nullptr;
    try {
        TSaveTransaction tx;
        sanction->ValideAgravation();
        fait->AddSanction(sanction);
        registre.Add(fait);
        registre.Save();
        // Runs inside the transaction, after the first save: an exception from it takes the same
        // path as a failed save.
        if (avantNouveauFait)
            avantNouveauFait();
        cree = registre.Add(nouveau.release());
        cree->AddSanction(nouvelleSanction.release());
        registre.Save();
        tx.Commit();
    } catch (...) {
        // `tx` is already destroyed, uncommitted, when this handler starts; what remains is the
        // state in memory. `cree` is null if the failure came before the new fact was added;
        // otherwise it is taken out of the register before being freed, so that no pointer to it
        // stays there.
        for (THoraireSanction *h : fermees)
            h->Realise = false;
        if (cree) {
            registre.Remove(cree);
            delete cree;
        }
        throw;
    }
    return cree;
}

void ReporteHoraire(TRegistreDiscipline &registre, TFaitDiscipline *fait, THoraireSanction *entree,
                    TDateTime jour, TDateTime debut, TDateTime fin)
{
    if (!fait || !entree)
        return;
    // Copies taken before ReportSanction moves the entry; the parent's NiveauReport is kept too,
    // when there is a parent.
    const TDateTime avantJour = entree->DateSanction;
    const TDateTime avantDebut = entree->HeureDebut;
    const TDateTime avantFin = entree->HeureFin;
    TSanction *sanction = entree->ParentSanction;
    const int avantNiveau = sanction ? sanction->NiveauReport : 0;
    try {
        TSaveTransaction tx;
        fait->ReportSanction(entree, jour, debut, fin);
        registre.Add(fait);
        registre.Save();
        tx.Commit();
    } catch (...) {
        entree->DateSanction = avantJour;
        entree->HeureDebut = avantDebut;
        entree->HeureFin = avantFin;
        if (sanction)
            sanction->NiveauReport = avantNiveau;
        throw;
    }
}
