/*
 * Sends the school's holidays and the pupils' internships to the platform as two tables. Each
 * sender builds its step with a shared helper and passes EnvoieTable a lambda that calls the
 * matching writer, which goes through the model and returns the success message. Progress reaches
 * the engine through an optional callback. Internships that cannot be resolved are left out of the
 * file, and the reasons are collected during the writing and logged once the send is over.
 */
#include "platformsync/EnvoisCongesStages.h"

#include "core/GlobalRecords.h"
#include "core/base/ComputerFacts.h"
#include "internships/Class_Stages.h"
#include "model/school/Class_Conge.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/SynchroLog.h"
#include "platformsync/SynchronisationAutomatique.h"

namespace {

// The option also serves as the table name. Both steps skip the school year test and keep the
// version test.
TEtapeEnvoi CgsEtape(int module, const char *option, const char *fichier, int code, const QString &texteEnvoi)
{
    TEtapeEnvoi e;
    e.Module = module;
    e.Option = QString::fromLatin1(option);
    e.Fichier = QString::fromLatin1(fichier);
    e.Table = QString::fromLatin1(option);
    e.CodeErreur = code;
    e.TestAnnee = false;
    e.TestVersion = true;
    e.TexteEnvoi = texteEnvoi;
    return e;
}

// Gives an empty function when nobody is watching, which is why the writers test it before each
// call. The engine is captured by reference and the title by copy, so the result must not outlive
// the engine.
std::function<void(int, int, const QString &)> CgsProgression(TFrmSynchronisationAutomatique &moteur,
                                                              const QString &titre)
{
    if (!moteur.Interactif() || !moteur.OnProgression)
        return {};
    return [&moteur, titre](int position, int maximum, const QString &element) {
        moteur.OnProgression(position, maximum, element, titre);
    };
}

// A missing person gives an empty text, so callers need no null test of their own for the name.
QString CgsPersonne(const TResponsableEmployeur *r)
{
    return r ? r->NOM + QLatin1Char(' ') + r->PRENOM : QString();
}

} // namespace

QString EcritConges(TFichierPlateforme &f, TEcole &ecole,
                    const std::function<void(int, int, const QString &)> &progression)
{
    TConges *conges = ecole.GetConges();
    for (int i = 0; i < conges->Count(); ++i) {
        const TConge *c = conges->GetItem(i);
        if (!c || c->TYPE_ENSEIGNEMENT_CONCERNE != 0)
            continue;
        f.DebutEnregistrement();
        f.Entier("id_conge", c->Id);
        f.Texte("libelle", c->LIBELLE);
        f.Date("date_debut", c->DATE_DEBUT);
        // A holiday without an end date lasts one day: its start date is sent as both date_debut
        // and date_fin.
        f.Date("date_fin", c->DATE_FIN.IsZero() ? c->DATE_DEBUT : c->DATE_FIN);
        f.FinEnregistrement();
        // The position counts records written, not holidays visited. With 10 holidays of which 3
        // are skipped, the last call reports 7 of 10.
        if (progression)
            progression(f.NombreEnregistrements(), conges->Count(), c->LIBELLE);
    }
    return QStringLiteral("Congés synchronisés");
}

bool EnvoieConges(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    return moteur.EnvoieTable(CgsEtape(33, "conges", "conges.xml", 752, QStringLiteral("Envoi de la liste des congés")),
                              [&](TFichierPlateforme &f) {
                                  return EcritConges(f, ecole,
                                                     CgsProgression(moteur, QStringLiteral("Création de la liste des congés")));
                              });
}

QString EcritStages(TFichierPlateforme &f, TEcole &ecole, QStringList *ignores,
                    const std::function<void(int, int, const QString &)> &progression)
{
    // Each line is comma-separated text. Field 0 is the pupil's id, field 1 the employer's and
    // field 4 the internship's; the other fields are not read.
    QStringList lignes;
    ecole.GetListeStages(lignes);
    TEmployeurs *employeurs = ecole.GetEmployeurs();
    const auto ignore = [ignores](const QString &pourquoi) {
        if (ignores)
            ignores->append(pourquoi);
    };
    for (const QString &ligne : lignes) {
        // Empty fields keep their place: the fifth is always the internship.
        const QStringList champs = ligne.split(QLatin1Char(','));
        // For example "12,,,,87" has five fields and is kept, with no employer, while "12,5,87"
        // has three and is set aside.
        if (champs.size() < 5) {
            ignore(QStringLiteral("Ligne de stage incomplète : « %1 »").arg(ligne));
            continue;
        }
        bool okEleve = false;
        bool okStage = false;
        // toInt gives 0 for text that is not a number, so the flags are tested before any lookup
        // to avoid searching for id 0.
        const int eleveId = champs.at(0).trimmed().toInt(&okEleve);
        const int stageId = champs.at(4).trimmed().toInt(&okStage);
        TEleve *eleve = okEleve ? ecole.GetEleveById(eleveId) : nullptr;
        if (!eleve) {
            ignore(QStringLiteral("Stage %1 : élève %2 absent de l'année").arg(champs.at(4), champs.at(0)));
            continue;
        }
        TStages *stages = eleve->GetStages();
        // The search is limited to the pupil's own list, so a line that pairs a pupil with an
        // internship outside that list is set aside.
        const TStage *stage = okStage && stages ? stages->FindById(stageId) : nullptr;
        if (!stage) {
            ignore(QStringLiteral("Stage %1 introuvable pour %2").arg(champs.at(4), eleve->GetNomPrenom()));
            continue;
        }
        bool okEmployeur = false;
        const int employeurId = champs.at(1).trimmed().toInt(&okEmployeur);
        // Unlike the pupil and the internship, the employer is optional: when it is not found, the
        // record goes out with an empty name.
        const TEmployeur *employeur = okEmployeur && employeurs ? employeurs->FindById(employeurId) : nullptr;
        const bool rompu = stage->IsRompu();
        f.DebutEnregistrement();
        f.Entier("id", stage->Id);
        f.Entier("id_eleve", eleve->ELEVE_ID);
        f.Texte("classe_eleve", eleve->Classe ? eleve->Classe->GetLibelle() : QString());
        f.Texte("employeur", employeur ? employeur->NOM : QString());
        f.Date("date_debut", stage->DATE_DEBUT);
        if (rompu)
            f.Date("date_rupture", stage->DATE_RUPTURE);
        else
            f.Texte("date_rupture", QStringLiteral("0000-00-00"));
        // An internship broken off ends on the day of the break: date_rupture and date_fin then
        // carry the same date, and the planned end is not sent.
        f.Date("date_fin", rompu ? stage->DATE_RUPTURE : stage->DATE_FIN);
        f.Texte("nom_representant", CgsPersonne(stage->Representant));
        f.Texte("tel_representant", stage->Representant ? stage->Representant->TELEPHONE : QString());
        f.Texte("nom_tuteur", CgsPersonne(stage->Tuteur));
        f.Texte("tel_tuteur", stage->Tuteur ? stage->Tuteur->TELEPHONE : QString());
        f.Texte("statut", QStringLiteral("1"));
        f.FinEnregistrement();
        if (progression)
            progression(f.NombreEnregistrements(), int(lignes.size()),
                        eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM);
    }
    return QStringLiteral("Stages synchronisés");
}

bool EnvoieStages(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    QStringList ignores;
    const bool ok =
        moteur.EnvoieTable(CgsEtape(37, "stages", "stages.xml", 754, QStringLiteral("Envoi de la liste des stages")),
                           [&](TFichierPlateforme &f) {
                               return EcritStages(f, ecole, &ignores,
                                                  CgsProgression(moteur, QStringLiteral("Création de la liste des stages")));
                           });
    // The reasons are logged whatever the outcome of the send, and a skipped internship does not
    // turn the result to false.
    for (const QString &raison : ignores)
        moteur.Log().Ajoute(37, StatutSynchro::Quio, CurrentUser.NomUtilisateur, GetVersionApplication(),
                            GetComputerNameStr(), raison);
    return ok;
}
