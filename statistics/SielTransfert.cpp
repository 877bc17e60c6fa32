/*
 * Carries the rows of a SIEL file into the school's database, then deals with the pupils the file
 * no longer lists. Transfer drives the run: it settles the school year, links missing grids, then
 * matches a valid row to a pupil by number, by ChercheDoublon or by the user's choice, and passes
 * a study plan to Ecrit. Writes gather in one transaction, the Lot, with a savepoint per pupil,
 * and the batch is committed before a dialog opens. The sets of treated and faulty pupils held by
 * m_siel decide whom ProcessExits leaves alone, so they must be filled before it runs.
 */
#include "statistics/SielTransfert.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/GridCodes.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "statistics/SielImport.h"

#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <memory>

// Maj and Ajout carry the plan's date to the study row. The two Daspa cases ignore it: ClasseDaspa
// passes only the class, grid and sub-class codes, EtudeDaspa the whole record.
enum class SielTrEtude { Maj, Ajout, ClasseDaspa, EtudeDaspa };

// How the pupil's study row is written, and the change date.
struct SielTrPlan
{
    SielTrEtude etude = SielTrEtude::Maj;
    TDateTime date;
};

namespace {

const QString kSielTrAnnulee = QStringLiteral("Procédure annulée");
const QString kSielTrClasseDfp = QStringLiteral("1 DQ DFP 6");
const QString kSielTrCodeDfp = QStringLiteral("1 DQ DFP 6 TQ");
const QString kSielTrDaspa = QStringLiteral("DASPA");

// Identity (mode 1: the pupil `eleveId`, 2: a new one) and study row; false
// when the identity was refused (nothing written then). `id` gets the pupil
// written. The caller holds the transaction.
bool SielTrEcrit(TEcole &ecole, int eleveId, int mode, const TInfoSiel &fiche, const SielTrPlan &plan,
                 int &id)
{
    int trouve = 0;
    // In mode 2 the pupil to continue with comes back in `trouve`. A refusal with `trouve` at 57
    // still sends the study row to pupil 57, while a refusal with 0 gives up. In mode 1 the target
    // is `eleveId` and a refusal always ends here.
    const bool identite = ecole.ImporteIdentiteEleve(eleveId, fiche, mode, trouve);
    // A new pupil whose matricule a file already has: that file gets the
    // study row and keeps its identity.
    if (!identite && (mode != 2 || trouve <= 0))
        return false;
    const int cible = mode == 2 ? trouve : eleveId;
    switch (plan.etude) {
    case SielTrEtude::Maj:
        ecole.MajEtudeImport(cible, fiche, plan.date);
        break;
    case SielTrEtude::Ajout:
        ecole.AjouteEtudeImport(cible, fiche, plan.date);
        break;
    case SielTrEtude::ClasseDaspa:
        ecole.SetClasseDaspa(cible, fiche.ClasseCode, fiche.GrilleCode, fiche.SousClasse);
        break;
    case SielTrEtude::EtudeDaspa:
        ecole.MetAJourEtudeSiel(cible, fiche);
        break;
    }
    // Set only after both writes, so a refusal or a raise leaves the caller's value, which is 0 in
    // Transfer.
    id = cible;
    return true;
}

// Whether the identity writer will ask about the name.
bool SielTrNomChange(const QString &nomStocke, const TInfoSiel &fiche)
{
    // Only the first 30 characters of the file's name count, and case and outer spaces are
    // ignored, so a name that differs in these alone is no change.
    return nomStocke.toUpper().trimmed() != fiche.Nom.left(30).toUpper().trimmed();
}

bool SielTrTemporaire(const TEleve &eleve)
{
    return eleve.TEMPORAIRE;
}

} // namespace

QString SielTexteChangement(TGenreChangementSiel genre)
{
    return genre == TGenreChangementSiel::Integration
               ? QStringLiteral("Veuillez indiquer la date d'intégration officielle dans la classe")
               : QStringLiteral("Veuillez indiquer la date du changement de classe:");
}

// A date is asked only when every test passes. For school year 2025 a changed class gives false on
// 9 September 2025 and true from the 10th, whatever the hour, since DateOnly drops the time.
bool SielChangementADater(const TEleve &eleve, const TInfoSiel &fiche, bool deuxAnnees, int anneeScolaire,
                          TDateTime aujourdhui)
{
    if (deuxAnnees)
        return false;
    // Reserve, when filled, replaces the class code. The stored code may be its first ten
    // characters or its short form, so the class differs only when both comparisons fail: "1 DQ
    // DFP 6 TQ" cut to ten gives "1 DQ DFP 6", which matches a pupil stored under that code.
    const QString complet = fiche.Reserve.isEmpty() ? fiche.ClasseCode : fiche.Reserve;
    const bool autreClasse =
        eleve.CLASSE_CODE != complet.left(10) && eleve.CLASSE_CODE != GridCodeToShortCode(complet).left(10);
    // One difference among class, sub-class and grid is enough. The file's grid is cut to 15
    // characters first, so a longer code does not count as a change because of its tail.
    bool change = autreClasse || eleve.SOUS_CLASSE != fiche.SousClasse ||
                  eleve.GRILLE_CODE != fiche.GrilleCode.left(15);
    // Same class: only the official integration of a reception-class pupil.
    if (!change)
        change = eleve.IsIntegre() && fiche.ClasseCode != kSielTrDaspa;
    if (!change)
        return false;
    // A pupil not yet placed is placed in place.
    if (eleve.GRILLE_CODE.trimmed().isEmpty() || eleve.SOUS_CLASSE.trimmed().isEmpty())
        return false;
    // The first days of the year are still the placement.
    return DateOnly(aujourdhui) >= TDateTime::EncodeDate(anneeScolaire, 9, 10);
}

bool SielCreeGrillesDfp(TEcole &ecole, const QStringList &grilles)
{
    bool ok = true;
    for (const QString &grille : grilles) {
        if (grille.trimmed().isEmpty() || ExisteGrille(kSielTrClasseDfp, grille))
            continue;
        // Each grid is written on its own, so a failure costs that grid alone and the loop goes
        // on; the message is shown once at the end, however many failed. Transfer calls this with
        // its own batch already committed.
        try {
            EcritureEleves::EnTransaction([&] {
                ecole.VerifieGrille(kSielTrClasseDfp, grille, QString(), QString());
                return true;
            });
        } catch (const Exception &) {
            ok = false;
        }
    }
    if (!ok)
        ShowError(QStringLiteral("Une erreur s'est produite pendant l'enregistrement du code d'option.\r\n"
                                 "Veuillez contacter votre support technique."));
    return ok;
}

// The pupils written since the last commit, each inside a savepoint of his
// own: a pupil is written whole or not at all, and one commit serves many
// pupils (a commit per pupil costs a disk flush each). Committed before any
// question or dialog, so that no transaction waits on the user, and at least
// every 200 ms, so that window messages go through with nothing pending.
struct TTransfertSiel::Lot
{
    ~Lot()
    {
        // A batch still open at this point was never committed, so its pupils are dropped rather
        // than left in a pending transaction.
        if (ouvert)
            DataModule1->DBItm->Rollback();
    }

    // `work` inside its savepoint: undone when it answers false or raises;
    // a raise commits the pupils before it and goes on.
    bool Ecrit(const std::function<bool()> &work)
    {
        TDatabase *db = DataModule1->DBItm;
        // The transaction opens with the first pupil of a batch and the timer starts with it, so
        // the 200 ms run from the oldest uncommitted write.
        if (!ouvert) {
            db->StartTransaction();
            ouvert = true;
            depuis.start();
        }
        db->Execute(QStringLiteral("SAVEPOINT SIEL_ELEVE"));
        bool ok = false;
        try {
            ok = work();
        } catch (...) {
            // Rolling back to a savepoint keeps the savepoint itself, hence the release that
            // follows here and after a refusal.
            db->Execute(QStringLiteral("ROLLBACK TO SAVEPOINT SIEL_ELEVE"));
            db->Execute(QStringLiteral("RELEASE SAVEPOINT SIEL_ELEVE"));
            Valide();
            throw;
        }
        if (!ok)
            db->Execute(QStringLiteral("ROLLBACK TO SAVEPOINT SIEL_ELEVE"));
        db->Execute(QStringLiteral("RELEASE SAVEPOINT SIEL_ELEVE"));
        return ok;
    }

    void Valide()
    {
        if (!ouvert)
            return;
        // Lowered before the commit, so that a commit that raises is not tried again by the next
        // call or followed by the destructor's rollback.
        ouvert = false;
        DataModule1->DBItm->Commit();
    }

    // The timer has no meaning before the first write, so `ouvert` has to be tested first.
    bool Echu() const { return ouvert && depuis.elapsed() >= 200; }

    bool ouvert = false;
    QElapsedTimer depuis;
};

// What one call of Transfer remembers between rows. `suivante` is owned here and exists only once
// the year was closed; `candidats` is then read from it, so it has to live until the last row is
// done.
struct TTransfertSiel::Etat
{
    bool cloture = false;
    std::unique_ptr<TEcole> suivante;
    TEleveLines candidats;
    QStringList grillesDfp;
    bool premierLien = true;
};

// `ecole` is a reference to the caller's pointer, not a copy: Recharge changes the window's own
// variable, which must outlive this object.
TTransfertSiel::TTransfertSiel(TSiel &siel, TEcole *&ecole, TDialoguesSiel dialogues)
    : m_siel(siel), m_ecole(ecole), m_dialogues(std::move(dialogues)), m_lot(std::make_unique<Lot>())
{
}

// Defined here because the header only declares Lot, and unique_ptr needs the complete type to
// delete it.
TTransfertSiel::~TTransfertSiel() = default;

// `connu` is the pupil as loaded. Without him the stored name cannot be compared, so in mode 1 the
// batch is committed as if the name had changed.
bool TTransfertSiel::Ecrit(TEcole &ecole, int eleveId, int mode, const TInfoSiel &fiche,
                           const SielTrPlan &plan, const TEleve *connu, int &id)
{
    // The name question comes before the pupil's writes: nothing pending then.
    if (mode == 1 && (!connu || SielTrNomChange(connu->NOM, fiche)))
        m_lot->Valide();
    return m_lot->Ecrit([&] { return SielTrEcrit(ecole, eleveId, mode, fiche, plan, id); });
}

// Zero comes back when no date is needed, when no dialog was supplied and when the dialog was
// cancelled; the caller writes the study row in all three cases. The batch is committed only if
// the dialog really opens.
TDateTime TTransfertSiel::AskChangeDate(TEleve *eleve, const TInfoSiel &fiche, TGenreChangementSiel genre)
{
    const TDateTime jour = m_aujourdhui.IsZero() ? Clock::Today() : m_aujourdhui;
    if (!eleve || !SielChangementADater(*eleve, fiche, m_siel.DeuxAnnees(), m_ecole->AnneeScolaire, jour))
        return TDateTime();
    if (!m_dialogues.dateChangement)
        return TDateTime();
    m_lot->Valide();
    return m_dialogues.dateChangement(eleve, fiche, SielTexteChangement(genre));
}

bool TTransfertSiel::LitFiche(int ligne, Etat &etat, TInfoSiel &fiche)
{
    fiche = m_siel.ReadRow(ligne);
    // The dialog concerns only a special-teaching file, with PRJ_SPES set, a record outside
    // Fondamental and a grid ExisteGrille does not find. Any other row is returned as read.
    if (m_siel.Source() != TSourceSiel::Specialise || !GlobalParams.PRJ_SPES || fiche.Fondamental ||
        ExisteGrille(fiche.ClasseCode, fiche.GrilleCode))
        return true;
    const bool premier = etat.premierLien;
    etat.premierLien = false;
    m_lot->Valide();
    // A missing callback counts as a cancel. The record is then emptied, so the caller must not
    // use it after false.
    if (!m_dialogues.lieGrilleSpes || !m_dialogues.lieGrilleSpes(fiche, premier)) {
        fiche = TInfoSiel();
        return false;
    }
    return true;
}

void TTransfertSiel::Progression(int ligne, int total)
{
    if (m_dialogues.progression) {
        QString nom;
        if (ligne > 0) {
            const QStringList &c = m_siel.Lignes().at(ligne - 1).cellules;
            nom = SielValeur(c, m_siel.Disposition(), TChampSiel::Nom) + QLatin1Char(' ') +
                  SielValeur(c, m_siel.Disposition(), TChampSiel::Prenom);
        }
        m_dialogues.progression(ligne, total, nom);
    }
    // Between rows the batch stays open until it is 200 ms old; on the last row it is committed
    // whatever its age. Messages are let through only after that commit, because handling them
    // could run other code while writes are pending.
    if (ligne < total && !m_lot->Echu())
        return;
    m_lot->Valide();
    if (m_dialogues.messages)
        m_dialogues.messages();
}

void TTransfertSiel::Recharge()
{
    // The former year is freed by the callback, so pupil pointers taken from it must not be used
    // after this call.
    if (m_dialogues.rechargeEcole)
        m_ecole = m_dialogues.rechargeEcole();
}

// The study write of a pupil of the year: `regles` 3 for a pupil found by
// his numbers (temporary, class change, reception class), 2 for a chosen
// candidate (temporary, class change), 1 for an identity match.
static SielTrPlan SielTrPlanEtude(TTransfertSiel &t, TEleve &eleve, const TInfoSiel &fiche, int regles)
{
    // The order of the tests matters: a temporary pupil gets a new study row before any class
    // question is considered. With `regles` at 1 neither the temporary nor the reception-class
    // test applies, and the answer is an update with the class-change question.
    if (regles >= 2 && SielTrTemporaire(eleve))
        return {SielTrEtude::Ajout, fiche.InscriptionDate};
    if (regles < 3 || !eleve.IsIntegre())
        return {SielTrEtude::Maj, t.AskChangeDate(&eleve, fiche, TGenreChangementSiel::Classe)};
    if (fiche.ClasseCode != kSielTrDaspa)
        return {SielTrEtude::Maj, t.AskChangeDate(&eleve, fiche, TGenreChangementSiel::Integration)};
    // An integrated pupil whose record is still in DASPA: a different reception class or sub-class
    // rewrites those codes, and identical ones lead to the study update. No date is asked either
    // way.
    if (eleve.CLASSE_CODE_DASPA != fiche.ClasseCode || eleve.SOUS_CLASSE_DASPA != fiche.SousClasse)
        return {SielTrEtude::ClasseDaspa, TDateTime()};
    return {SielTrEtude::EtudeDaspa, TDateTime()};
}

TBilanTransfertSiel TTransfertSiel::Transfer()
{
    TBilanTransfertSiel bilan;
    if (!m_siel.TransfertPossible() || !m_ecole)
        return bilan;
    Etat etat;
    const int annee = GlobalParams.ANNEE;
    const int total = int(m_siel.Lignes().size());
    const TDispositionSiel &d = m_siel.Disposition();
    bool arrete = false;   // stopped before its end
    // Also true after a cancel in the row loop, which leaves by break. `termine` therefore needs
    // `arrete` to be false as well.
    bool parcours = false; // the rows were gone through
    try {
        if (GlobalParams.PRJ_INSCRI) {
            m_ecole->FusionneDoublonsNiss(annee + 1);
            m_ecole->FusionneDoublonsNiss(annee);
        }
        Progression(0, total);

        const int anneeFichier = m_siel.AnneeFichier();
        // A file year above the current one leads to closing the year, an equal one goes straight
        // on, and a lower one is refused with a warning. With 2025 current, a 2026 file offers the
        // closure and a 2024 file ends the run.
        if (anneeFichier > annee) {
            const QString question = QStringLiteral(
                "Les élèves présents dans le fichier SIEL sont inscrits dans une nouvelle année "
                "scolaire.\r\nVoulez-vous clôturer l'année scolaire actuelle ?");
            const QString confirmation =
                QStringLiteral("Vous êtes sur le point de clôturer l'année scolaire ") +
                m_ecole->GetLibelleAnneeScolaire() +
                QStringLiteral(".\r\nToutes les informations relatives à l'année scolaire en cours seront "
                               "archivées et une nouvelle année sera créée.\r\nConfirmez-vous la clôture de "
                               "l'année scolaire actuelle ?");
            // The second question is put only after a yes to the first. A no to either ends the
            // run before the closure and before any row is written.
            if (!AskConfirmation(question) || !AskWarning(confirmation)) {
                m_siel.TermineTransfert();
                return bilan;
            }
            m_ecole->ClotureAnnee();
            etat.cloture = true;
            bilan.clotureAnnee = true;
            etat.suivante =
                std::make_unique<TEcole>(m_ecole->NiveauFiltre, annee + 1, m_ecole->CodeImplantationFiltre,
                                         m_ecole->ParGrille, TDateTime(), m_ecole->ListeImplantations, false);
        } else if (anneeFichier != annee) {
            ShowWarning(
                QStringLiteral("Les élèves présents dans le fichier SIEL sont inscrits dans une année "
                               "scolaire différente de l'année scolaire actuelle.\r\nIl n'est donc pas "
                               "possible de transférer ces élèves dans Quio."));
            m_siel.TermineTransfert();
            return bilan;
        }

        m_ecole->SupprimeDoublonsEtudes();
        const QSet<int> erreurs(m_siel.LignesEnErreur().cbegin(), m_siel.LignesEnErreur().cend());

        // Every grid the school lacks is linked before any pupil is written:
        // a cancel then stops a run that has written nothing of the pupils.
        if (m_siel.Source() == TSourceSiel::Specialise && GlobalParams.PRJ_SPES &&
            m_ecole->ExisteGrillesCourtes2025()) {
            Recharge();
            etat.premierLien = true;
            TInfoSiel fiche;
            // This pass is only for the grid dialogs: `fiche` is overwritten at each turn, and the
            // main loop reads every row again.
            for (int i = 0; i < total && !arrete; ++i)
                if (!erreurs.contains(i) && !LitFiche(i, etat, fiche))
                    arrete = true;
            if (arrete) {
                bilan.annule = true;
                m_siel.AjouteMessage(kSielTrAnnulee);
                m_messages.append(kSielTrAnnulee);
                Recharge();
                m_siel.TermineTransfert();
                return bilan;
            }
            Recharge();
        }

        // The pre-enrolled pupils and those still without matricule.
        TEcole &cibleCandidats = etat.cloture ? *etat.suivante : *m_ecole;
        // Read after the last reload above, since a reload frees the year these pupils may come
        // from. Once the year is closed they come from the next one.
        cibleCandidats.GetElevesSansMatricule(etat.candidats);
        std::stable_sort(etat.candidats.begin(), etat.candidats.end(), [](const auto &a, const auto &b) {
            return a.first.localeAwareCompare(b.first) < 0;
        });
        for (int i = 0; i < total; ++i) {
            if (erreurs.contains(i))
                continue;
            const QStringList &c = m_siel.Lignes().at(i).cellules;
            const QString niss = SielNissChiffres(SielValeur(c, d, TChampSiel::Niss));
            const QString matricule = SielValeur(c, d, TChampSiel::Matricule);
            if (niss.isEmpty() || matricule.isEmpty())
                continue;
            // A candidate without matricule whose NISS stands in the file takes the matricule of
            // that row, and so leaves the list offered to the user. Both numbers go through
            // SielNissChiffres so that they are compared in the same form.
            for (const auto &candidat : std::as_const(etat.candidats))
                if (candidat.second->GetMatricule().trimmed().isEmpty() &&
                    SielNissChiffres(candidat.second->GetInfo().NISS) == niss)
                    candidat.second->SetMatricule(matricule);
        }
        etat.candidats.removeIf([](const auto &c) { return !c.second->GetMatricule().trimmed().isEmpty(); });

        for (int i = 0; i < total && !arrete; ++i) {
            const QStringList &c = m_siel.Lignes().at(i).cellules;
            TEleve *eleve = nullptr;
            // The matricule is tried first and the NISS only if it finds nobody. After a closure
            // neither is tried, and every valid row goes through ChercheDoublon instead.
            if (!etat.cloture) {
                eleve = m_ecole->GetEleveByMatricule(SielValeur(c, d, TChampSiel::Matricule));
                const QString niss = SielValeur(c, d, TChampSiel::Niss);
                if (!eleve && !niss.isEmpty())
                    eleve = m_ecole->GetEleveByNiss(niss);
            }
            // A row in error writes nothing, but its pupil is noted so that ProcessExits does not
            // take him for one who left.
            if (erreurs.contains(i)) {
                if (eleve)
                    m_siel.ElevesEnErreur.insert(eleve->ELEVE_ID);
                Progression(i + 1, total);
                continue;
            }
            TInfoSiel fiche;
            if (!LitFiche(i, etat, fiche)) {
                arrete = true;
                bilan.annule = true;
                break;
            }
            if (fiche.Reserve == kSielTrCodeDfp && !etat.grillesDfp.contains(fiche.GrilleCode))
                etat.grillesDfp.append(fiche.GrilleCode);

            int id = 0;
            if (eleve) {
                m_siel.SetStatut(i, StatutSiel::DansAnnee);
                // The plan is an argument, so its date question is asked and answered before Ecrit
                // opens the pupil's savepoint.
                Ecrit(*m_ecole, eleve->ELEVE_ID, 1, fiche, SielTrPlanEtude(*this, *eleve, fiche, 3), eleve,
                      id);
                // Marked even if the identity was refused: the file does list him, and he must not
                // be offered for exit.
                m_siel.ElevesTraites.insert(eleve->ELEVE_ID);
                ++bilan.anciens;
            } else {
                // 0 means that nobody matches; any other answer is used below as the id of a known
                // pupil.
                const int trouve = m_ecole->ChercheDoublon(
                    fiche.Nom, fiche.Prenom, fiche.LieuNaissance, fiche.CodePaysNais, fiche.NomResp,
                    fiche.PrenomResp, fiche.Resp2Nom, fiche.Resp2Prenom, fiche.Adresse, fiche.CodePostal,
                    fiche.NaissanceDate, fiche.Matricule);
                if (trouve == 0) {
                    TEleve *choisi = nullptr;
                    // A candidate recognised on an earlier row is his own row's.
                    etat.candidats.removeIf(
                        [this](const auto &c) { return m_siel.ElevesTraites.contains(c.second->ELEVE_ID); });
                    if (!etat.candidats.isEmpty() && m_dialogues.choisitPreinscrit) {
                        m_lot->Valide();
                        QStringList noms;
                        for (const auto &candidat : std::as_const(etat.candidats))
                            noms.append(candidat.first);
                        const int n = m_dialogues.choisitPreinscrit(fiche, noms);
                        // An index outside the list, such as -1, means no choice, and the row
                        // becomes a new pupil. A chosen candidate is taken off the list so that a
                        // later row cannot get him too.
                        if (n >= 0 && n < etat.candidats.size()) {
                            choisi = etat.candidats.at(n).second;
                            etat.candidats.removeIf([choisi](const auto &c) { return c.second == choisi; });
                        }
                    }
                    if (!choisi) {
                        m_siel.SetStatut(i, StatutSiel::Nouveau);
                        // `id` may be that of an existing pupil who already has this matricule,
                        // not only of one just created. Nobody is marked or counted when the write
                        // was refused.
                        if (Ecrit(*m_ecole, 0, 2, fiche, {SielTrEtude::Ajout, fiche.InscriptionDate}, nullptr,
                                  id) &&
                            id > 0) {
                            m_siel.ElevesTraites.insert(id);
                            ++bilan.nouveaux;
                        }
                    } else if (etat.cloture) {
                        m_siel.SetStatut(i, StatutSiel::Preinscrit);
                        if (Ecrit(*etat.suivante, choisi->ELEVE_ID, 1, fiche, {SielTrEtude::Maj, {}}, choisi,
                                  id))
                            ++bilan.anciens;
                        m_siel.ElevesTraites.insert(choisi->ELEVE_ID);
                    } else {
                        m_siel.SetStatut(i, StatutSiel::DansAnnee);
                        if (Ecrit(*m_ecole, choisi->ELEVE_ID, 1, fiche,
                                  SielTrPlanEtude(*this, *choisi, fiche, 2), choisi, id))
                            ++bilan.anciens;
                        m_siel.ElevesTraites.insert(choisi->ELEVE_ID);
                    }
                } else if (etat.cloture) {
                    // After a closure the pupil is looked for in the next year. Found there, his
                    // study row is updated with no date asked; otherwise he is an earlier pupil
                    // and gets a new row at his enrolment date.
                    if (const TEleve *preinscrit = etat.suivante->GetEleveById(trouve)) {
                        m_siel.SetStatut(i, StatutSiel::Preinscrit);
                        Ecrit(*etat.suivante, trouve, 1, fiche, {SielTrEtude::Maj, {}}, preinscrit, id);
                        ++bilan.nouveaux;
                    } else {
                        m_siel.SetStatut(i, StatutSiel::AncienIdentifie);
                        Ecrit(*m_ecole, trouve, 1, fiche, {SielTrEtude::Ajout, fiche.InscriptionDate},
                              nullptr, id);
                        ++bilan.anciens;
                    }
                    m_siel.ElevesTraites.insert(trouve);
                } else if (TEleve *duAnnee = m_ecole->GetEleveById(trouve)) {
                    m_siel.SetStatut(i, StatutSiel::DansAnneeSansMatricule);
                    Ecrit(*m_ecole, trouve, 1, fiche, SielTrPlanEtude(*this, *duAnnee, fiche, 1), duAnnee,
                          id);
                    m_siel.ElevesTraites.insert(trouve);
                    ++bilan.anciens;
                } else {
                    m_siel.SetStatut(i, StatutSiel::AncienIdentifie);
                    // This pupil is known but not in the loaded year, so there is no stored name
                    // to compare: null makes Ecrit commit the batch first.
                    Ecrit(*m_ecole, trouve, 1, fiche, {SielTrEtude::Ajout, fiche.InscriptionDate}, nullptr,
                          id);
                    m_siel.ElevesTraites.insert(trouve);
                    ++bilan.anciens;
                }
            }
            Progression(i + 1, total);
        }
        parcours = true;
    } catch (const Exception &e) {
        // The pupil being written was undone whole; those before stay.
        arrete = true;
        // After a raise inside Ecrit the batch is already closed and this does nothing. An error
        // raised between two writes, while reading a row for instance, leaves finished pupils
        // pending, and they are committed here. A second failure is swallowed so that the first is
        // the one reported.
        try {
            m_lot->Valide();
        } catch (const Exception &) {
        }
        const QString ligne = QStringLiteral("Transfert interrompu : ") + e.Message();
        m_siel.AjouteMessage(ligne);
        m_messages.append(ligne);
        ShowError(QStringLiteral("Le transfert a été interrompu par une erreur :\r\n") + e.Message());
    }

    if (bilan.annule) {
        m_siel.AjouteMessage(kSielTrAnnulee);
        m_messages.append(kSielTrAnnulee);
    } else if (parcours) {
        const QString anciens = QStringLiteral("Total d'anciens élèves  : ") + QString::number(bilan.anciens);
        const QString nouveaux =
            QStringLiteral("Total de nouveaux élèves : ") + QString::number(bilan.nouveaux);
        for (const QString &ligne : {anciens, nouveaux}) {
            m_siel.AjouteMessage(ligne);
            m_messages.append(ligne);
        }
    }

    try {
        m_ecole->ReleaseQueryDoublons();
        // Skipped when an error broke the run. A failure in this step sets `arrete`, which also
        // prevents the exits.
        if (parcours || bilan.annule) {
            m_ecole->SupprimeDoublonsEtudes();
            SielCreeGrillesDfp(*m_ecole, etat.grillesDfp);
        }
    } catch (const Exception &e) {
        arrete = true;
        ShowError(e.Message());
    }
    // The year is loaded again before ProcessExits, so that the exits are worked out on what the
    // run has just written.
    Recharge();
    bilan.termine = parcours && !arrete;
    if (bilan.termine && !etat.cloture)
        bilan.sortis = ProcessExits();
    etat.suivante.reset();
    m_siel.TermineTransfert();
    return bilan;
}

int TTransfertSiel::ProcessExits()
{
    const bool fondamental = m_siel.Fondamental();
    if ((GlobalParams.MULTI_SIEL && fondamental) || (GlobalParams.MULTISIEL2 && !fondamental))
        return 0;
    QList<TEleve *> partis;
    for (int n = 1; TEleve *e = m_ecole->GetEleveByNum(n); ++n) {
        // Passed over: pupils handled or in error during the run, temporary ones, those without
        // matricule and those who already have an exit date.
        if (m_siel.ElevesTraites.contains(e->ELEVE_ID) || m_siel.ElevesEnErreur.contains(e->ELEVE_ID) ||
            e->TEMPORAIRE || e->MATRICULE.trimmed().isEmpty() || !e->DATE_SORTIE.IsZero())
            continue;
        // Listed by the file, even on a row filtered out or in error.
        if (m_siel.FichierContient(e->MATRICULE, e->GetInfo().NISS))
            continue;
        partis.append(e);
    }
    // Ten departures go through without this question, eleven ask it. A refusal gives no exit date
    // to anyone and adds no total to the messages.
    if (partis.size() > 10 &&
        !AskWarning(
            QStringLiteral("Suite à l'analyse du fichier SIEL, ") + QString::number(partis.size()) +
            QStringLiteral(" élèves ont quitté l'établissement.\r\nConfirmez-vous la sortie de ce nombre "
                           "d'élèves ?")))
        return 0;
    int radies = 0;
    for (TEleve *e : std::as_const(partis)) {
        // A zero date skips this pupil only, and the next one is still asked.
        const TDateTime date = m_dialogues.dateSortie ? m_dialogues.dateSortie(e) : TDateTime();
        if (date.IsZero())
            continue;
        // A failed write ends the loop; the pupils before it stay counted in the total.
        try {
            e->SetDateSortie(date);
        } catch (const Exception &ex) {
            ShowError(ex.Message());
            break;
        }
        ++radies;
    }
    const QString ligne = QStringLiteral("Nombre total d'élèves radié : ") + QString::number(radies);
    m_siel.AjouteMessage(ligne);
    m_messages.append(ligne);
    return radies;
}
