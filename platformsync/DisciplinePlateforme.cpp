/*
 * Sends two kinds of discipline data to the platform: the school's sanction types, and one
 * validated report. Each free sender fills a TEtapeEnvoi with the module, option, file, table and
 * error code, then gives it to the engine's EnvoieTable with a lambda that writes the records. The
 * two record writers need only the open file and model objects, so they can run without the
 * engine. The engine's member function at the end checks its arguments and forwards to the free
 * function of the same name.
 */
#include "platformsync/DisciplinePlateforme.h"

#include "discipline/Class_Discipline.h"
#include "discipline/Classe_TypeSanction.h"
#include "model/school/QUIOCLASSE.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/SynchroLog.h"
#include "platformsync/SynchronisationAutomatique.h"

namespace {

constexpr int kDiscPlatModuleSanctions = 35;
constexpr int kDiscPlatModuleValidation = 36;

} // namespace

void EcritTypesSanctions(TFichierPlateforme &fichier, const TTypeSanctions &types)
{
    // Every type in the list goes out with statut 1; an empty list gives a file without records.
    for (int i = 0; i < types.Count(); ++i) {
        const TTypeSanctionDetail *t = types.GetItem(i);
        fichier.DebutEnregistrement();
        fichier.Entier("id", t->TypeSanctionId);
        fichier.Texte("libelle", t->Libelle);
        fichier.Entier("statut", 1);
        fichier.FinEnregistrement();
    }
}

void EcritValidationDiscipline(TFichierPlateforme &fichier, const TTypeSanctions &types, const TFaitDiscipline &fait,
                               const TFaitDiscipline *parent, bool avecSanction)
{
    // The sanctions are read on first use: the decision's own object is not
    // changed otherwise.
    auto &decision = const_cast<TFaitDiscipline &>(parent ? *parent : fait);
    TSanction *sanction = avecSanction ? decision.GetSanction() : nullptr;
    // The default value means no date. A sanction whose own date is not positive therefore still
    // sends its id, but with the zero date written below.
    const TDateTime quand = sanction ? sanction->GetDateSanction() : TDateTime();
    fichier.DebutEnregistrement();
    // These identifiers, the date of the fact and travail_propose stay those of fait even when
    // parent supplies the decision.
    fichier.Entier("id_rapport", fait.IdLmv);
    fichier.Entier("id_professeur", fait.ProfID);
    fichier.Entier("id_eleve", fait.EleveID);
    fichier.Date("date_fait", fait.DateFait);
    // The decision holds a label, not a type id, so the id sent depends on the label being found
    // in types.
    fichier.Entier("id_sanction", sanction ? types.GetIdByLibelle(sanction->Libelle) : 0);
    if (quand.Value() > 0)
        fichier.DateHeure("date_sanction", quand);
    else
        fichier.Texte("date_sanction", QStringLiteral("0000-00-00"));
    fichier.Texte("travail_propose", fait.TravailPropose);
    fichier.DateHeure("date_time_valid", decision.ValidProvi);
    fichier.Entier("statut", 1);
    fichier.FinEnregistrement();
}

bool EnvoieSanctions(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    TEtapeEnvoi e;
    e.Module = kDiscPlatModuleSanctions;
    e.Option = QStringLiteral("sanction");
    e.Fichier = QStringLiteral("sanction.xml");
    e.Table = QStringLiteral("sanction");
    e.CodeErreur = 766;
    e.TestAnnee = false;
    e.TexteEnvoi = QStringLiteral("Envoi de la liste de sanctions");
    return moteur.EnvoieTable(e, [&](TFichierPlateforme &fichier) {
        const TTypeSanctions *types = ecole.GetTypeSanctions();
        // The progress calls run through the whole list before the first record is written.
        if (moteur.Interactif() && moteur.OnProgression)
            for (int i = 0; i < types->Count(); ++i)
                moteur.OnProgression(i, types->Count(), types->GetItem(i)->Libelle,
                                     QStringLiteral("Création de la liste des types de sanctions"));
        EcritTypesSanctions(fichier, *types);
        return QStringLiteral("Sanctions synchronisées");
    });
}

bool EnvoieValidationsDiscipline(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, const TFaitDiscipline &fait,
                                 const TFaitDiscipline *parent, bool avecSanction)
{
    TEtapeEnvoi e;
    e.Module = kDiscPlatModuleValidation;
    e.Option = QStringLiteral("valid_discipline");
    e.Fichier = QStringLiteral("valid_discipline.xml");
    e.Table = QStringLiteral("valid_discipline");
    e.CodeErreur = 753;
    e.TestAnnee = false;
    e.TexteEnvoi = QStringLiteral("Envoi de la validation disciplinaire");
    const bool accepte = moteur.EnvoieTable(e, [&](TFichierPlateforme &fichier) {
        EcritValidationDiscipline(fichier, *ecole.GetTypeSanctions(), fait, parent, avecSanction);
        if (moteur.Interactif() && moteur.OnProgression)
            moteur.OnProgression(0, 1, QString(), QString());
        return QStringLiteral("Validations disciplinaires synchronisées");
    });
    // Without an accepted table there is no setstatut request.
    if (!accepte)
        return false;
    int status = 0;
    QString reponse;
    // The answer to this request does not change the result: true means that the table itself was
    // accepted.
    moteur.ExecuteRequete(QStringLiteral("setstatut"), e.Option, QStringLiteral("ok"), status, reponse);
    return true;
}

bool TFrmSynchronisationAutomatique::EnvoieValidationsDiscipline(const TFaitDiscipline *fait,
                                                                 const TFaitDiscipline *parent, bool avecSanction)
{
    // The leading :: is required, because inside the class the bare name would find this member
    // and hide the free function. A null report or an engine without a school returns false before
    // anything is sent.
    return fait && m_ecole && ::EnvoieValidationsDiscipline(*this, *m_ecole, *fait, parent, avecSanction);
}
