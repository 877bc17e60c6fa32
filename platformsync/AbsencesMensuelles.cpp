/*
 * Sends a school year's absences again as eleven successive monthly files, August to June. Each
 * month runs the same chain: open the exchange, select and write the absences, compress, send the
 * file, then ask the server to take it in. A refusal at one step ends the whole run with false.
 * The synchronisation date is stored after the last month, so an interrupted run does not move it.
 */
#include "platformsync/AbsencesMensuelles.h"

#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "platformsync/AbsencesPlateforme.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/SynchroLog.h"
#include "platformsync/SynchronisationAutomatique.h"

#include <array>

namespace {

struct AbsMoisMois
{
    int Numero;
    const char16_t *Nom;
};

// School-year order, which the send loop and NomMoisAbsences both index by position: moving an
// entry changes the order of sending and the names returned.
const std::array<AbsMoisMois, 12> kAbsMoisListe = {{{8, u"août"},
                                                    {9, u"septembre"},
                                                    {10, u"octobre"},
                                                    {11, u"novembre"},
                                                    {12, u"décembre"},
                                                    {1, u"janvier"},
                                                    {2, u"février"},
                                                    {3, u"mars"},
                                                    {4, u"avril"},
                                                    {5, u"mai"},
                                                    {6, u"juin"},
                                                    {7, u"juillet"}}};

// July is the platform's own month: the resend stops with June.
constexpr int kAbsMoisEnvoyes = 11;

QString AbsMoisCompte(int c)
{
    if (c == 0)
        return QStringLiteral("Pas de nouvelles absences disponibles");
    if (c == 1)
        return QStringLiteral("1 Absence synchronisée");
    return QStringLiteral("%1 Absences synchronisées").arg(c);
}

} // namespace

// An index outside 0 to 11 gives an empty string; index 7 gives "mars".
QString NomMoisAbsences(int index)
{
    return index >= 0 && index < int(kAbsMoisListe.size()) ? QString::fromUtf16(kAbsMoisListe[size_t(index)].Nom)
                                                            : QString();
}

bool EnvoieAbsencesMensuelles(TFrmSynchronisationAutomatique &moteur, TEcole *ecole)
{
    const int module = ModuleSynchro::Absences;
    const QString option = QStringLiteral("absences");
    const int annee = moteur.AnneeAffichee();
    if (moteur.GetAnneeScolairePlateforme() != annee)
        return false;
    moteur.RechargeParametres();
    // Taken before the first read and stored at the end: an absence changed while the months are
    // going out is dated later than this, so the next send by modification date still finds it.
    const TDateTime debut = moteur.HeureServeur();
    if (!moteur.TestConnexion())
        return moteur.JugeReponse(module, 700);
    const bool interactif = moteur.Interactif() && moteur.OnProgression;
    if (interactif)
        moteur.OnProgression(0, kAbsMoisEnvoyes, QStringLiteral("Initialisation du processus"),
                             QStringLiteral("Absences"));
    // This resend does not filter on DATE_MODIF, but the date is written in each record, so the
    // gaps are filled before the first month is read.
    if (HasAbsencesSansDateModif(moteur))
        CompleteDatesModifAbsences(moteur);
    const QString pc = GetComputerNameStr();
    int c = 0;
    for (int i = 1; i <= kAbsMoisEnvoyes; ++i) {
        const AbsMoisMois &mois = kAbsMoisListe[size_t(i - 1)];
        const QString nom = QString::fromUtf16(mois.Nom);
        int status = 0;
        QString reponse;
        // Each month opens its own exchange, where EnvoieAbsencesParJour opens one for the whole
        // run.
        moteur.ExecuteRequete(QStringLiteral("startsynchro"), option, pc, status, reponse);
        if (!moteur.JugeRequete(module, status, reponse))
            return false;
        if (interactif)
            moteur.OnProgression(i, kAbsMoisEnvoyes, QStringLiteral("Recherche des absences du mois de ") + nom,
                                 QStringLiteral("Absences"));
        QString chemin;
        try {
            const std::optional<QList<int>> exclus =
                ModelesExclusPlateforme(moteur.Parametre(QStringLiteral("JUS_EX_LMV")));
            if (!exclus)
                throw Exception(QStringLiteral("Le paramètre JUS_EX_LMV doit être une liste de nombres séparés par "
                                               "des virgules."));
            // The school year spans two calendar years: with annee 2023, August to December fall
            // in 2023 and January to June in 2024.
            const int an = mois.Numero >= 8 ? annee : annee + 1;
            TSelectionAbsences s;
            s.DebutAbs = TDateTime::EncodeDate(an, mois.Numero, 1);
            // The end is the first day of the next month and is itself excluded. December needs
            // its own case, since month 13 does not exist: for 2023 it ends on 1 January 2024.
            s.FinAbs = mois.Numero == 12 ? TDateTime::EncodeDate(an + 1, 1, 1)
                                         : TDateTime::EncodeDate(an, mois.Numero + 1, 1);
            s.Exclus = *exclus;
            chemin = moteur.GetDossierSynchro() + QStringLiteral("/absences.xml");
            TFichierPlateforme fichier(chemin, QStringLiteral("absences"));
            // The count runs on over the months: 5 absences in August and 3 in September are
            // reported as 5, then 8.
            c += EcritAbsencesPlateforme(moteur, fichier, s, ecole);
            fichier.Termine();
            chemin = CompresseFichierGzip(chemin);
        } catch (const Exception &x) {
            // The error is reported before the nok status is sent; that request reuses status and
            // reponse, and its answer is not judged.
            moteur.JugeReponse(module, 732, x.Message());
            moteur.ExecuteRequete(QStringLiteral("setstatut"), option, QStringLiteral("nok"), status, reponse);
            return false;
        }
        if (interactif)
            moteur.OnProgression(i, kAbsMoisEnvoyes + 1, QString(),
                                 QStringLiteral("Envoi de la liste des absences du mois de ") + nom);
        moteur.EnvoieFichier(chemin, status);
        if (!moteur.JugeReponse(module, status))
            return false;
        moteur.ExecuteRequete(QStringLiteral("upload"), option, pc, status, reponse);
        if (!moteur.JugeRequete(module, status, reponse))
            return false;
        moteur.JugeReponse(module, 800, AbsMoisCompte(c));
    }
    if (!moteur.MemoriseDateSynchro(ModuleSynchro::Absences, debut))
        return false;
    if (interactif)
        moteur.OnProgression(99, 99, QStringLiteral("Fin de la procédure"), QStringLiteral("Absences"));
    return true;
}
