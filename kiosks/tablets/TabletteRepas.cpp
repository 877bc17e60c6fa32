/*
 * Keeps a tablet's meal types and waiting meals in semicolon-separated text files, applies presses
 * on pupils to the waiting list, and later moves that list into the database. Each change goes to
 * the file first and to memory second, so a failed write leaves both as they were. The transfer
 * works one day at a time: commit the rows, append the lines to an archive, take the meals off the
 * waiting list, then post to the platform. That order lets an interrupted run be repeated, since
 * meals already stored are recognised by pupil and day.
 */
#include "kiosks/tablets/TabletteRepas.h"

#include "core/GlobalRecords.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/FileRoutines.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_TypesRepas.h"
#include "meals/EchangeRepasLmv.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace {

// Used both to read and to write the day. LigneDe and Remove find a line by comparing text, so the
// two directions must keep the same zero-padded form, as in 05/03/2025.
const QString kTabRepasFormeDate = QStringLiteral("dd/MM/yyyy");
const QString kTabRepasFormeMoment = QStringLiteral("dd/MM/yyyy HH:mm:ss");

// The file's lines, CR LF ends; a last line without its end counts as well.
QStringList TabRepasLignes(const QString &chemin)
{
    QFile f(chemin);
    // A missing file is an empty list, not an error: a tablet without waiting meals has no file,
    // and the first write to an archive starts from nothing.
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Le fichier « %1 » n'a pas pu être lu : %2")
                              .arg(QFileInfo(chemin).fileName(), f.errorString()));
    QStringList lignes = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    for (QString &l : lignes)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // The end of the last record leaves an empty piece after the split, removed here with other
    // blank lines at the end. Blank lines in the middle stay, so that index + 1 remains the line
    // number given in messages.
    while (!lignes.isEmpty() && lignes.last().trimmed().isEmpty())
        lignes.removeLast();
    return lignes;
}

// Written whole beside its name and renamed over it.
void TabRepasEcrit(const QString &chemin, const QStringList &lignes)
{
    // The old file stays in place until commit() succeeds; a failed open or a short write leaves
    // it unchanged.
    QSaveFile f(chemin);
    QByteArray octets;
    for (const QString &l : lignes)
        octets += l.toLatin1() + "\r\n";
    // The order matters: commit() is reached only when every byte was accepted, and it alone
    // replaces the file.
    if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size() || !f.commit())
        throw EInOutError(QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : %2")
                              .arg(QFileInfo(chemin).fileName(), f.errorString()));
}

// Spaces around the number are accepted. On failure `valeur` is overwritten with 0, so the result
// must be tested before the value is used.
bool TabRepasEntier(const QString &texte, int &valeur)
{
    bool ok = false;
    valeur = texte.trimmed().toInt(&ok);
    return ok;
}

} // namespace

// ---- meal types

TOffLineTypeRepas::TOffLineTypeRepas(const QString &fichier)
{
    const QString nom = QFileInfo(fichier).fileName();
    // Checked here because TabRepasLignes returns an empty list for a missing file, which would
    // pass for a catalogue without types.
    if (!QFileInfo::exists(fichier))
        throw EOffLineFichier(QStringLiteral("Le fichier « %1 » est introuvable.").arg(nom));
    QStringList lignes;
    try {
        lignes = TabRepasLignes(fichier);
    } catch (const Exception &e) {
        // The read error is raised again as EOffLineFichier, so that a caller has one exception
        // type to handle for this file.
        throw EOffLineFichier(e.Message());
    }
    for (int i = 0; i < lignes.size(); ++i) {
        const QStringList champs = lignes[i].split(QLatin1Char(';'));
        TOffLineTypeRepasItem item;
        // One bad line refuses the whole file, unlike the waiting meals, where bad lines are set
        // aside. The size test comes first because it protects the indexes after it. "3;Menu;1;2"
        // gives Id 3, TypeFamille 1 and TypeRepas 2; fields past the fourth are ignored.
        if (champs.size() < 4 || !TabRepasEntier(champs[0], item.Id) ||
            !TabRepasEntier(champs[2], item.TypeFamille) || !TabRepasEntier(champs[3], item.TypeRepas))
            throw EOffLineFichier(
                QStringLiteral(
                    "Le fichier « %1 » n'est pas un fichier de types de repas : la ligne %2 est illisible.")
                    .arg(nom)
                    .arg(i + 1));
        item.Libelle = champs[1];
        m_items.append(item);
    }
}

// A negative index gives null too. The pointer leads into the list itself, so it must not be kept
// across an Add.
const TOffLineTypeRepasItem *TOffLineTypeRepas::GetItem(int index) const
{
    return index >= 0 && index < Count() ? &m_items[index] : nullptr;
}

// With a repeated id the first line of the file wins, since the constructor does not refuse
// duplicates.
const TOffLineTypeRepasItem *TOffLineTypeRepas::FindById(int id) const
{
    for (const TOffLineTypeRepasItem &t : m_items)
        if (t.Id == id)
            return &t;
    return nullptr;
}

QList<const TOffLineTypeRepasItem *> TOffLineTypeRepas::Sandwichs() const
{
    QList<const TOffLineTypeRepasItem *> liste;
    for (const TOffLineTypeRepasItem &t : m_items)
        if (t.TypeRepas == kTabletteTypeSandwich)
            liste.append(&t);
    return liste;
}

// The field order id;label;family;type is the one the TOffLineTypeRepas constructor reads back;
// both must change together.
QStringList LignesTypesRepasTablette(TEcole *ecole)
{
    QStringList lignes;
    const TTypesRepas *types = ecole->GetTypesRepas();
    for (int i = 0; i < types->Count(); ++i) {
        const TTypeRepas *t = types->GetItem(i);
        if (!t->FLG_REPAS_CLASSE)
            continue;
        // The label is the one free text: a ";" or a line end in it would
        // shift the fields.
        QString libelle = t->LIBELLE;
        libelle.replace(QLatin1Char(';'), QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        lignes << QStringLiteral("%1;%2;%3;%4")
                      .arg(t->Id)
                      .arg(libelle)
                      .arg(t->TYPE_FAMILLE)
                      .arg(int(t->TYPE_REPAS));
    }
    return lignes;
}

void EcritTypesRepasTablette(TEcole *ecole, const QString &chemin)
{
    TabRepasEcrit(chemin, LignesTypesRepasTablette(ecole));
}

// ---- waiting meals

QString LigneRepasTablette(const TRepasEnAttente &repas, bool avecHeure)
{
    // The day is always the second field; `avecHeure` changes the fourth alone. Pupil 12 with type
    // 3 gives "12;05/03/2025;3;05/03/2025 11:42:07" with the time, and
    // "12;05/03/2025;3;05/03/2025" without it.
    return QStringLiteral("%1;%2;%3;%4")
        .arg(repas.EleveId)
        .arg(repas.DateRepas.ToDate().toString(kTabRepasFormeDate))
        .arg(repas.TypeId)
        .arg(avecHeure ? repas.Enregistre.ToDateTime().toString(kTabRepasFormeMoment)
                       : repas.DateRepas.ToDate().toString(kTabRepasFormeDate));
}

// The suffix is added to the full path, so the archive lands beside the waiting file. Minutes
// stand before the "s" and seconds after it.
QString NomArchiveRepasTablette(const QString &fichier, TDateTime moment)
{
    const QDateTime m = moment.ToDateTime();
    return fichier + QStringLiteral("-%1-%2-%3 %4h%5s%6")
                         .arg(m.date().year())
                         .arg(m.date().month())
                         .arg(m.date().day())
                         .arg(m.time().hour())
                         .arg(m.time().minute())
                         .arg(m.time().second());
}

// Every line goes into m_lignes, but only readable ones become meals in m_repas. Later writes
// start from m_lignes, which is how unreadable lines survive. The two lists therefore differ in
// length and an index in one is not valid in the other.
TOffLineRepasEleves::TOffLineRepasEleves(const QString &fichier) : m_fichier(fichier)
{
    m_lignes = TabRepasLignes(fichier);
    const TDateTime charge = Clock::Now();
    const QString nom = QFileInfo(fichier).fileName();
    // Pupil and Julian day of the meals accepted so far: the first line for a pair is kept as a
    // meal, and a later one is reported as an error.
    QSet<QPair<int, int>> vus;
    for (int i = 0; i < m_lignes.size(); ++i) {
        const QStringList champs = m_lignes[i].split(QLatin1Char(';'));
        TRepasEnAttente r;
        const QDate date =
            champs.size() >= 3 ? QDate::fromString(champs[1].trimmed(), kTabRepasFormeDate) : QDate();
        QString motif;
        // The tests run in this order for a reason: the field count protects champs[0] and
        // champs[2], and the duplicate test needs the pupil and date already validated.
        if (champs.size() < 3)
            motif = QStringLiteral("elle est incomplète");
        else if (!TabRepasEntier(champs[0], r.EleveId) || r.EleveId <= 0)
            motif = QStringLiteral("l'identifiant de l'élève est illisible");
        else if (!date.isValid())
            motif = QStringLiteral("la date est illisible");
        else if (!TabRepasEntier(champs[2], r.TypeId) || r.TypeId <= 0)
            motif = QStringLiteral("le type de repas est illisible");
        else if (vus.contains({r.EleveId, int(date.toJulianDay())}))
            motif = QStringLiteral("l'élève a déjà un repas ce jour-là plus haut dans le fichier");
        if (!motif.isEmpty()) {
            m_erreurs.append(
                {i + 1, QStringLiteral("Fichier %1, ligne %2 : %3 ; la ligne est gardée telle quelle.")
                            .arg(nom)
                            .arg(i + 1)
                            .arg(motif)});
            continue;
        }
        vus.insert({r.EleveId, int(date.toJulianDay())});
        r.DateRepas = TDateTime::FromDate(date);
        // The fourth field is not read back, so all meals loaded together share the load time as
        // their moment.
        r.Enregistre = charge;
        m_repas.append(r);
    }
}

const TRepasEnAttente *TOffLineRepasEleves::GetItem(int index) const
{
    return index >= 0 && index < Count() ? &m_repas[index] : nullptr;
}

// Both sides are cut to the day, so the time carried by `date` has no effect. The pointer leads
// into m_repas and must not be used after a change to the list.
const TRepasEnAttente *TOffLineRepasEleves::FindByEleveAndDate(int eleveId, TDateTime date) const
{
    const TDateTime jour = DateOnly(date);
    for (const TRepasEnAttente &r : m_repas)
        if (r.EleveId == eleveId && DateOnly(r.DateRepas).Value() == jour.Value())
            return &r;
    return nullptr;
}

int TOffLineRepasEleves::LigneDe(int eleveId, TDateTime date) const
{
    // The semicolons close both fields: the prefix "1;05/03/2025;" does not match a line of pupil
    // 12.
    const QString debut =
        QStringLiteral("%1;%2;").arg(eleveId).arg(date.ToDate().toString(kTabRepasFormeDate));
    for (int i = 0; i < m_lignes.size(); ++i)
        if (m_lignes[i].startsWith(debut))
            return i;
    return -1;
}

void TOffLineRepasEleves::Ecrit(const QStringList &lignes)
{
    // An empty list removes the file instead of writing an empty one; the constructor treats both
    // alike. Memory is not touched here: callers assign m_lignes and m_repas after this returns.
    if (lignes.isEmpty()) {
        if (QFile::exists(m_fichier) && !QFile::remove(m_fichier))
            throw EInOutError(QStringLiteral("Le fichier « %1 » n'a pas pu être vidé.")
                                  .arg(QFileInfo(m_fichier).fileName()));
        return;
    }
    TabRepasEcrit(m_fichier, lignes);
}

// A second meal for the same pupil and day is ignored without any signal; Update is the call that
// changes a type. The list is changed on a copy and adopted after the write, so an exception
// leaves the object matching its file.
void TOffLineRepasEleves::Add(const TRepasEnAttente &repas)
{
    if (Contains(repas))
        return;
    TRepasEnAttente r = repas;
    r.DateRepas = DateOnly(repas.DateRepas);
    QStringList lignes = m_lignes;
    lignes.append(LigneRepasTablette(r, true));
    Ecrit(lignes);
    m_lignes = lignes;
    m_repas.append(r);
}

void TOffLineRepasEleves::Update(const TRepasEnAttente &repas)
{
    const TRepasEnAttente *existant = FindByEleveAndDate(repas.EleveId, repas.DateRepas);
    if (!existant) {
        Add(repas);
        return;
    }
    const int i = LigneDe(existant->EleveId, existant->DateRepas);
    // Copied from the stored meal so that pupil and day stay as they were; the type and the moment
    // alone come from the caller.
    TRepasEnAttente r = *existant;
    r.TypeId = repas.TypeId;
    r.Enregistre = repas.Enregistre;
    QStringList lignes = m_lignes;
    if (i >= 0)
        lignes[i] = LigneRepasTablette(r, false);
    else
        lignes.append(LigneRepasTablette(r, false));
    Ecrit(lignes);
    m_lignes = lignes;
    // The pointer's distance from the start of the list gives the meal's index. This holds because
    // m_repas has not been changed since FindByEleveAndDate.
    m_repas[int(existant - m_repas.constData())] = r;
}

void TOffLineRepasEleves::Delete(int eleveId, TDateTime date)
{
    // Remove compares pupil and day alone, so the type 0 and the empty moment are mere fillers.
    Remove({TRepasEnAttente{eleveId, DateOnly(date), 0, TDateTime()}});
}

void TOffLineRepasEleves::Remove(const QList<TRepasEnAttente> &repas)
{
    // Lines and meals are both worked on as copies, and the file is written once for the whole
    // list, so the removal takes effect for all the meals or for none.
    QStringList lignes = m_lignes;
    QList<TRepasEnAttente> reste = m_repas;
    bool change = false;
    for (const TRepasEnAttente &r : repas) {
        const QString debut =
            QStringLiteral("%1;%2;").arg(r.EleveId).arg(r.DateRepas.ToDate().toString(kTabRepasFormeDate));
        for (int i = 0; i < lignes.size(); ++i)
            if (lignes[i].startsWith(debut)) {
                lignes.removeAt(i);
                change = true;
                break;
            }
        for (int i = 0; i < reste.size(); ++i)
            if (reste[i].EleveId == r.EleveId &&
                DateOnly(reste[i].DateRepas).Value() == DateOnly(r.DateRepas).Value()) {
                reste.removeAt(i);
                break;
            }
    }
    // Without a matching line nothing is written. This also covers an empty list, which the
    // transfer passes when a day's meals all stay waiting.
    if (!change)
        return;
    Ecrit(lignes);
    m_lignes = lignes;
    m_repas = reste;
}

// ---- presses

TPressionTablette PresseEleve(TOffLineRepasEleves &attente, int eleveId, int typeChoisi, TDateTime maintenant)
{
    // The day comes from the press time, so a meal waiting from an earlier day is not affected.
    // For a pupil with type 3 today, a press with 3 or with no type removes the meal, and one with
    // 5 changes it. For a pupil without a meal, 3 adds one and 0 asks for a type.
    const TDateTime jour = DateOnly(maintenant);
    const TRepasEnAttente *repas = attente.FindByEleveAndDate(eleveId, jour);
    if (!repas && typeChoisi == 0)
        return TPressionTablette::ChoisirType;
    if (repas && (typeChoisi == 0 || typeChoisi == repas->TypeId)) {
        attente.Delete(eleveId, jour);
        return TPressionTablette::Supprime;
    }
    const TRepasEnAttente nouveau{eleveId, jour, typeChoisi, maintenant};
    if (repas) {
        attente.Update(nouveau);
        return TPressionTablette::Change;
    }
    attente.Add(nouveau);
    return TPressionTablette::Ajoute;
}

QString TexteRepasEnAttente(int nombre)
{
    return nombre > 0 ? QStringLiteral("%1 repas en attente de transfert").arg(nombre)
                      : QStringLiteral("Aucun repas en attente de transfert");
}

// ---- transfer

Currency PrixRepasTablette(bool flgTarif, bool interne, int categorie, const TTypeRepas &type)
{
    // Without tariffs a boarder pays nothing for any type, and other pupils pay MONTANT whatever
    // their category.
    if (!flgTarif)
        return interne ? Currency() : type.MONTANT;
    // With tariffs on, a boarder is exempt for types 1 and 2 only; another type is charged by
    // category like anyone else's. A category outside 1 to 3 gives the default amount.
    if (interne && (type.TYPE_REPAS == 1 || type.TYPE_REPAS == 2))
        return Currency();
    switch (categorie) {
    case 1:
        return type.TARIF_1;
    case 2:
        return type.TARIF_2;
    case 3:
        return type.TARIF_3;
    default:
        return Currency();
    }
}

// `attente` shrinks as the days succeed, so after a stop it holds what the next run must take up.
// Failures caught inside the day loop are returned in the report, not raised.
TRapportTransfertTablette TransfereRepasTablette(TEcole *ecole, TOffLineRepasEleves &attente,
                                                 TEchangeRepasLmv *lmv, const TStatutTablette &statut)
{
    TRapportTransfertTablette rapport;
    const TDateTime debut = Clock::Now();
    // Named once from the start time, so that all days of one run share a single archive.
    const QString archive = NomArchiveRepasTablette(attente.Fichier(), debut);
    const QString machine = GetComputerNameStr();
    const QString version = GetVersionApplication();
    TTypesRepas *types = ecole->GetTypesRepas();

    // The days in the order the meals were pressed.
    QList<TDateTime> jours;
    for (int i = 0; i < attente.Count(); ++i) {
        const TDateTime j = DateOnly(attente.GetItem(i)->DateRepas);
        if (!jours.contains(j))
            jours.append(j);
    }
    // A copy by value, because attente.Remove changes the list during the loop and pointers from
    // GetItem would no longer be valid.
    const QList<TRepasEnAttente> tous = [&] {
        QList<TRepasEnAttente> l;
        for (int i = 0; i < attente.Count(); ++i)
            l.append(*attente.GetItem(i));
        return l;
    }();
    const int n = static_cast<int>(tous.size());
    int rang = 0;
    for (const TDateTime &jour : std::as_const(jours)) {
        QList<TRepasEnAttente> faits;
        QStringList lignesArchive;
        QList<TRepasEleve *> nouveaux;
        // Declared outside the try block because the platform posts need it after the commit,
        // together with the new rows.
        std::unique_ptr<TRepasDateDuJour> stockes;
        try {
            // The day's rows are read under the money lock: a second
            // workstation transferring the same file waits, then skips them.
            TTransactionArgent transaction;
            stockes = std::make_unique<TRepasDateDuJour>(ecole->AnneeScolaire, jour, false);
            // Pupils who already have a row that day. Each new row adds its pupil below, so one
            // run cannot write two for the same day.
            QSet<int> dejaServis;
            for (int i = 0; i < stockes->Count(); ++i)
                if (stockes->GetItem(i)->ELEVE_ID != 0)
                    dejaServis.insert(stockes->GetItem(i)->ELEVE_ID);
            for (const TRepasEnAttente &r : tous) {
                if (DateOnly(r.DateRepas).Value() != jour.Value())
                    continue;
                // Counts across days and before any test, so meals left waiting or skipped also
                // move the progress towards n.
                ++rang;
                if (statut)
                    statut(QStringLiteral("Synchronisation des repas : (%1/%2)").arg(rang).arg(n));
                TEleve *eleve = ecole->GetEleveById(r.EleveId);
                TTypeRepas *type = types->FindById(r.TypeId);
                const QString quand = jour.ToDate().toString(kTabRepasFormeDate);
                if (!eleve) {
                    rapport.messages << QStringLiteral(
                                            "L'élève possédant l'identifiant %1 est incconu dans la base "
                                            "de données : son repas du %2 reste en attente.")
                                            .arg(r.EleveId)
                                            .arg(quand);
                    continue;
                }
                if (!type) {
                    rapport.messages << QStringLiteral(
                                            "Le type de repas possédant l'identifiant %1 est incconu dans "
                                            "la base de données : le repas de %2 du %3 reste en attente.")
                                            .arg(r.TypeId)
                                            .arg(eleve->GetNomPrenom(), quand);
                    continue;
                }
                // From here the meal leaves the waiting list, even when the pupil already has a
                // row and nothing is written. The unknown pupils and types above skip this step,
                // which is what keeps them waiting.
                faits.append(r);
                lignesArchive.append(LigneRepasTablette(r, true));
                if (dejaServis.contains(r.EleveId)) {
                    rapport.messages << QStringLiteral(
                                            "%1 a déjà un repas enregistré le %2 : rien n'est écrit pour "
                                            "ce repas.")
                                            .arg(eleve->GetNomPrenom(), quand);
                    ++rapport.dejaEnregistres;
                    continue;
                }
                dejaServis.insert(r.EleveId);
                auto *ligne = new TRepasEleve;
                ligne->ELEVE_ID = r.EleveId;
                ligne->DATE_REPAS = jour;
                ligne->REPAS_TYPE_ID = r.TypeId;
                ligne->CODE_USER = kTabletteCodeUser;
                ligne->VERSION_QUIO = version;
                ligne->MACHINE_RESERVATION = machine;
                ligne->DATE_RESERVATION = r.Enregistre;
                ligne->COUT = PrixRepasTablette(GlobalParams.FLG_TARIF, eleve->FlgInterne,
                                                eleve->GetCategorieTarif(), *type);
                ligne->FLG_FACTURER = eleve->HasOrganisme();
                ligne->ANNEE_SCOLAIRE = ecole->AnneeScolaire;
                ligne->FLG_REPAS_PRIS = true;
                ligne->FLG_RESERVATION = true;
                stockes->Add(ligne);
                nouveaux.append(ligne);
            }
            if (!nouveaux.isEmpty())
                stockes->Save();
            transaction.Commit();
        } catch (const Exception &e) {
            rapport.interrompu = true;
            rapport.erreur =
                QStringLiteral("La synchronisation s'est arrêtée sur les repas du %1 : rien n'a été "
                               "écrit pour ce jour, ils restent en attente pour la prochaine "
                               "synchronisation.\r\n%2")
                    .arg(jour.ToDate().toString(kTabRepasFormeDate), e.Message());
            break;
        }
        // Counted after the commit, so a day that failed adds nothing to the total.
        rapport.enregistres += static_cast<int>(nouveaux.size());
        try {
            // The archive first: a stop between the two writes leaves a meal
            // in both, which the next run finds recorded and skips.
            if (!lignesArchive.isEmpty()) {
                // The archive is read back and rewritten with the day's lines at the end: 20 meals
                // on the first day and 5 on the second leave 25 lines.
                TabRepasEcrit(archive, TabRepasLignes(archive) + lignesArchive);
                rapport.archive = archive;
            }
            attente.Remove(faits);
        } catch (const Exception &e) {
            // No break here: the rows are already committed, so their platform posts must still go
            // out. The loop stops after them, at the test on `interrompu`.
            rapport.interrompu = true;
            rapport.erreur =
                QStringLiteral("Les repas du %1 sont enregistrés mais le fichier d'attente n'a pas pu "
                               "être mis à jour : ils seront reconnus à la prochaine synchronisation.\r\n%2")
                    .arg(jour.ToDate().toString(kTabRepasFormeDate), e.Message());
        }
        if (lmv && GlobalParams.REPAS_LMV > 0)
            for (TRepasEleve *ligne : std::as_const(nouveaux)) {
                lmv->SendReservation(ligne, stockes.get());
                // Read after SendReservation, as the flag on the row is how a failed post is
                // learned; it does not stop the remaining posts.
                if (ligne->FLG_FAIL_LMV)
                    ++rapport.echecsPlateforme;
            }
        if (rapport.interrompu)
            break;
    }
    // Taken from the list itself, so it includes meals of days not reached after a stop as well as
    // those with an unknown pupil or type.
    rapport.enAttente = attente.Count();
    return rapport;
}
