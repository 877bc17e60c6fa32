#include "reportcard/OutilsModules.h"

#include "core/TBaseClasse.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace {

// Pupils whose cards are read together before they are treated one by one.
constexpr int kLotOutilsModules = 32;

bool DateDansPeriodeOutil(TDateTime date, TDateTime debut, TDateTime fin)
{
    if (date.IsZero())
        return false;
    const QDate jour = date.ToDate();
    return jour >= debut.ToDate() && jour <= fin.ToDate();
}

QString DateLongueOutil(TDateTime date)
{
    if (date.IsZero())
        return {};
    return QLocale(QLocale::French, QLocale::Belgium).toString(date.ToDate(), QStringLiteral("d MMMM yyyy"));
}

// The lines of the card's period that the conversion would set to `nc`'s
// value for lack of a module result, among those holding a grade now.
int CotesEcraseesCarte(TBulletinEleve *bulletin, const TModeleBulletinPeriode *periodeModele, bool nc)
{
    TBulletinElevePeriode *p = bulletin->GetPeriodes()->FindPeriode(periodeModele->PERIODENUM);
    if (!p)
        return 0;
    TModeleBulletin *modele = bulletin->GetModeleBulletin();
    const bool incluse = modele && modele->GetPeriodes()->IsPeriodeIncluse(periodeModele);
    const TDateTime debut = p->GetDateDebut();
    const TDateTime fin = p->GetDateFin();
    const QString remplacement = nc ? QStringLiteral("NC") : QString();
    int nombre = 0;
    TBulletinEleveMatieres *lignes = p->GetMatieres();
    for (int i = 0; i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *l = lignes->GetItem(i);
        const QString cote = l->COTE.trimmed();
        if (!l->MatiereClasse || !l->MatiereClasse->IsEvaluee() || cote.isEmpty() ||
            cote.compare(remplacement, Qt::CaseInsensitive) == 0)
            continue;
        bool moyenne = false;
        if (!incluse) {
            TBulletinEleveMatiereModules *modules = l->GetModules();
            for (int j = 0; j < modules->Count() && !moyenne; ++j) {
                const TBulletinEleveMatiereModule *m = modules->GetItem(j);
                moyenne = DateDansPeriodeOutil(m->DATE_OBT, debut, fin) &&
                          EvalNumbers::ReadNumber(m->POURCENTAGE, nullptr, true);
            }
        }
        if (!moyenne)
            ++nombre;
    }
    return nombre;
}

void PrechargeLot(const QList<TEleve *> &eleves, int debut)
{
    const QList<TEleve *> lot = eleves.mid(debut, kLotOutilsModules);
    try {
        PrechargeBulletins(lot);
    } catch (const Exception &) {
        // Each pupil is then read alone, and a failure is his own.
    }
}

} // namespace

QList<QPair<QString, TModeleBulletin *>> ModelesOutilsModules(TEcole *ecole)
{
    QList<QPair<QString, TModeleBulletin *>> liste;
    TClassesBulletins *definitions = ecole ? ecole->GetClassesBulletins() : nullptr;
    if (!definitions)
        return liste;
    definitions->ListeModelesNonModulaires(liste);
    QCollator tri(QLocale(QLocale::French, QLocale::Belgium));
    std::stable_sort(liste.begin(), liste.end(),
                     [&](const auto &a, const auto &b) { return tri.compare(a.first, b.first) < 0; });
    return liste;
}

QList<QPair<QString, TModeleBulletinPeriode *>> PeriodesOutilsModules(TModeleBulletin *modele)
{
    QList<QPair<QString, TModeleBulletinPeriode *>> liste;
    TModeleBulletinPeriodes *periodes = modele ? modele->GetPeriodes() : nullptr;
    if (!periodes)
        return liste;
    for (int i = 0; i < periodes->Count(); ++i)
        liste.append({periodes->GetItem(i)->LIBELLE, periodes->GetItem(i)});
    return liste;
}

QString LibelleDatesPeriode(const TModeleBulletinPeriode *periode)
{
    if (!periode)
        return {};
    return QStringLiteral("Du ") + DateLongueOutil(periode->DATE_DEBUT) + QStringLiteral(" au ") +
           DateLongueOutil(periode->DATE_FIN);
}

QList<TEleve *> ElevesOutilsModules(TEcole *ecole, const TModeleBulletin *modele)
{
    QList<TEleve *> eleves;
    TClassesBulletins *definitions = ecole && modele ? ecole->GetClassesBulletins() : nullptr;
    if (!definitions)
        return eleves;
    for (int i = 0; i < definitions->Count(); ++i) {
        const TClasseBulletin *d = definitions->GetItem(i);
        if (d->Modele == modele)
            ecole->GetElevesClasseGrille(eleves, d->CODEETUDE, d->CODEGRILLE, false);
    }
    return eleves;
}

QString PourcentageOutilsModules(int i, int n)
{
    if (n <= 1)
        return {};
    return QStringLiteral("%1 %").arg(qint64(i) * 100 / (n - 1));
}

QString LibelleEleveOutilsModules(const TEleve *eleve)
{
    if (!eleve)
        return {};
    const QString classe = eleve->Classe ? eleve->Classe->GetLibelle() : eleve->CLASSE_CODE;
    return classe + QStringLiteral(" - ") + eleve->GetNomPrenom();
}

int CompteCotesEcrasees(const QList<TEleve *> &eleves, const TModeleBulletinPeriode *periode, bool nc,
                        TEleve *garde)
{
    if (!periode)
        return 0;
    int nombre = 0;
    for (int i = 0; i < eleves.size(); ++i) {
        if (i % kLotOutilsModules == 0)
            PrechargeLot(eleves, i);
        TEleve *e = eleves.at(i);
        try {
            if (TBulletinEleve *b = e->GetBulletin())
                nombre += CotesEcraseesCarte(b, periode, nc);
        } catch (const Exception &) {
            // The run reports it.
        }
        if (e != garde)
            e->ReleaseBulletins();
    }
    return nombre;
}

TResultatOutilModules ExecuteOutilModules(TOutilModules outil, const QList<TEleve *> &eleves,
                                          const TModeleBulletinPeriode *periode, bool nc, TEleve *garde,
                                          const std::function<void(int, int, const QString &)> &progression)
{
    TResultatOutilModules resultat;
    if (!periode)
        return resultat;
    const int n = int(eleves.size());
    for (int i = 0; i < n; ++i) {
        if (i % kLotOutilsModules == 0)
            PrechargeLot(eleves, i);
        TEleve *e = eleves.at(i);
        const QString libelle = LibelleEleveOutilsModules(e);
        if (progression)
            progression(i, n, libelle);
        try {
            TBulletinEleve *b = e->GetBulletin();
            if (outil == TOutilModules::Conversion)
                b->ReporteModules(periode, nc);
            else
                b->AjouteNC(periode);
            ++resultat.Traites;
        } catch (const Exception &erreur) {
            resultat.NonTraites << libelle + QStringLiteral(" : ") + erreur.Message();
        }
        // The shown pupil's card stays: his window reloads it on 6054.
        if (e != garde)
            e->ReleaseBulletins();
    }
    return resultat;
}

QString MessageNonTraites(const TResultatOutilModules &resultat)
{
    if (resultat.NonTraites.isEmpty())
        return {};
    return QStringLiteral("Les bulletins des élèves suivants n'ont pas pu être traités :") +
           QStringLiteral("\r\n\r\n") + resultat.NonTraites.join(QStringLiteral("\r\n"));
}

QString MessageConfirmationCotesEcrasees(int nombre)
{
    return QStringLiteral("%1 cote(s) encodée(s) dans cette période seront remplacée(s), faute d'évaluation "
                          "modulaire datée dans la période.\r\n\r\nConfirmez-vous la conversion ?")
        .arg(nombre);
}
