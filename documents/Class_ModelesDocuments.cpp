/*
 * Keeps the school's Word models in memory as one collection over MODELES_DOCUMENTS, along with
 * the labels of the families they are sorted into. The constructor loads the rows; edits then go
 * through AddModele and DeleteModele, and Save writes them. Absence models with a sub-family above
 * 0 follow a rule of their own: while rows of DOCUMENT_ELEVE name one, its deletion becomes a
 * retirement, decided by CountUses in DeleteModele and again in Save. Save opens a transaction
 * only when none is open, so that this second count and the writing succeed or fail together.
 */
#include "documents/Class_ModelesDocuments.h"

#include "core/FieldFlags.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"

#include <QFile>

// ---- Labels

const QStringList &FamillesDocuments()
{
    // The position is the stored family number, so a label can be reworded but not moved:
    // kFamilleAbsence is 11 and must keep finding "Absence" here. A new label goes at the end,
    // with kFamillesDocuments raised to match.
    static const QStringList labels = {
        QString(),
        QStringLiteral("Attestations"),
        QStringLiteral("Convocations"),
        QStringLiteral("Communications"),
        QStringLiteral("Courriers"),
        QStringLiteral("Certificats"),
        QStringLiteral("Inscriptions"),
        QStringLiteral("Contrats de Stage"),
        QStringLiteral("Ruptures de Stage"),
        QStringLiteral("Divers"),
        QStringLiteral("Discipline"),
        QStringLiteral("Absence"),
        QStringLiteral("Signalétique"),
    };
    return labels;
}

QString FamilleDocumentLabel(int famille)
{
    // The range test protects at(), which must not be given an index outside the list: 12 gives
    // "Signalétique", while 13 and -1 give the empty string.
    return famille >= 0 && famille < kFamillesDocuments ? FamillesDocuments().at(famille) : QString();
}

const QStringList &SousFamillesAbsence()
{
    static const QStringList labels = {QString(), QStringLiteral("Absences niveau 1"),
                                       QStringLiteral("Absences niveau 2"),
                                       QStringLiteral("Absences niveau 3")};
    return labels;
}

const QStringList &SousFamillesSignaletique()
{
    static const QStringList labels = {QString(), QStringLiteral("Frais scolaires impayés")};
    return labels;
}

QStringList SousFamillesDocuments(int famille)
{
    // Families without sub-families get a list with no entry at all, not one holding just the
    // empty label.
    if (famille == kFamilleAbsence)
        return SousFamillesAbsence();
    if (famille == kFamilleSignaletique)
        return SousFamillesSignaletique();
    return {};
}

// ---- A model

bool TModeleDocument::LoadLayoutFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll returns what it could read even when it fails midway, so the error is tested before
    // the layout is replaced; a truncated file never takes the place of a good one.
    if (file.error() != QFileDevice::NoError)
        return false;
    m_layout = bytes;
    return true;
}

// ---- The collection

TModelesDocuments::TModelesDocuments(TDatabase *db) : TDistributor(false, db)
{
    // Called here and not left to the base constructor, during which the SetSQL and LoadItems
    // overrides of this class cannot be reached.
    Load();
}

void TModelesDocuments::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM MODELES_DOCUMENTS ORDER BY LIBELLE");
    KeyField = QStringLiteral("MODELEID");
    CounterName = QStringLiteral("MODELE_DOCUMENT");
}

void TModelesDocuments::LoadItems()
{
    TQuery &q = *Query;
    const auto field = [&q](const char *name) -> TField & { return q.FieldByName(QLatin1String(name)); };
    for (; !q.Eof(); q.Next()) {
        auto *m = new TModeleDocument;
        Items.append(m);
        m->Id = field("MODELEID").AsInteger();
        m->Libelle = field("LIBELLE").AsString();
        m->Description = field("DESCRIPTION").AsString();
        // 255 is the byte form of "no choice" (-1) written by older saves.
        const auto famille = static_cast<std::uint8_t>(field("FAMILLE_DOC").AsInteger());
        // The cast to a byte makes a stored -1 and a stored 255 the same value, and both become 0.
        m->Famille = famille == 255 ? 0 : famille;
        const int sousFamille = field("SOUS_FAMILLE").AsInteger();
        // Read without the byte cast, unlike the family: -1 stays -1 and only 255 becomes 0.
        m->SousFamille = sousFamille == 255 ? 0 : sousFamille;
        m->TracePrint = field("TRACE_PRINT").AsInteger() > 0;
        m->Courrier = FlagIsOne(field("FLG_COURRIER"));
        m->Obsolete = FlagIsOne(field("FLG_OBSOLETE"));
        if (!field("LAYOUT").IsNull())
            m->SetLayout(field("LAYOUT").AsBytes());
    }
}

void TModelesDocuments::WriteItem(int index)
{
    const TModeleDocument *m = GetItem(index);
    TQuery &q = *Query;
    const auto field = [&q](const char *name) -> TField & { return q.FieldByName(QLatin1String(name)); };
    field("LIBELLE").SetAsString(m->Libelle);
    field("DESCRIPTION").SetAsString(m->Description);
    field("FAMILLE_DOC").SetAsInteger(m->Famille);
    field("SOUS_FAMILLE").SetAsInteger(m->SousFamille);
    SetFlagOneOrZero(field("TRACE_PRINT"), m->TracePrint);
    SetFlagOneOrZero(field("FLG_COURRIER"), m->Courrier);
    SetFlagOneOrNull(field("FLG_OBSOLETE"), m->Obsolete);
    // The live query binds its values: the file goes whole, as bytes.
    field("LAYOUT").SetAsBytes(m->GetLayout());
}

TModeleDocument *TModelesDocuments::GetItem(int index) const
{
    return index >= 0 && index < Count() ? static_cast<TModeleDocument *>(Items[index]) : nullptr;
}

TModeleDocument *TModelesDocuments::FindById(int id) const
{
    return FindItemById<TModeleDocument>(Items, id);
}

TModeleDocument *TModelesDocuments::FindByLibelle(const QString &libelle, const TModeleDocument *except) const
{
    for (TBaseObject *item : Items) {
        auto *m = static_cast<TModeleDocument *>(item);
        // `except` is compared by address, which lets a model already in the list keep its own
        // title when it is edited.
        if (m != except && m->Libelle == libelle)
            return m;
    }
    return nullptr;
}

TModeleDocument *TModelesDocuments::AddModele(TModeleDocument *model, QString *refusal)
{
    const auto refuse = [refusal](const QString &reason) -> TModeleDocument * {
        if (refusal)
            *refusal = reason;
        return nullptr;
    };
    if (!model)
        return nullptr;
    // Only this test trims. The title is compared with the others and stored exactly as typed,
    // outer spaces included.
    if (model->Libelle.trimmed().isEmpty())
        return refuse(QStringLiteral("Veuillez donner un titre au modèle de document."));
    if (FindByLibelle(model->Libelle, model))
        return refuse(QStringLiteral("Un modèle de document intitulé « %1 » existe déjà.\r\n"
                                     "Veuillez choisir un autre titre.")
                          .arg(model->Libelle));
    Add(model);
    return model;
}

int TModelesDocuments::CountUses(const TModeleDocument *model) const
{
    // A model without a stored identifier cannot be named by a log row, so no query is run.
    if (!model || model->Id < 1)
        return 0;
    int uses = 0;
    WithDistributorErrors([&] {
        // A separate query leaves the collection's own one undisturbed; being on the same
        // database, it counts inside the transaction that Save has opened.
        TQuery q(Query->Database());
        q.SQL().Add(
            QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_ELEVE WHERE MODELE_DOCUMENT_ID = :iModeleID"));
        q.ParamByName(QStringLiteral("iModeleID")).SetAsInteger(model->Id);
        q.Open();
        uses = q.Fields(0).AsInteger();
    });
    return uses;
}

bool TModelesDocuments::DeleteModele(TModeleDocument *model)
{
    if (!model || !Items.contains(model))
        return false;
    // The cheap test comes first, so the logs are counted only for absence models of a level.
    if (model->IsRetiredWhenUsed() && CountUses(model) > 0) {
        // Not through AddModele: a retirement must never be refused for a title.
        model->Obsolete = true;
        Add(model);
        return true;
    }
    // Read before Delete, while the model is still as the caller handed it over: -1 marks one that
    // was never written.
    const bool stored = model->Id != -1;
    Delete(model);
    if (!stored)
        delete model; // never written: Delete keeps no trace of it
    return false;
}

bool TModelesDocuments::Save()
{
    // Before a deleted model in use is turned into an obsolete one.
    if (IsModified())
        ExigeDroit(*DroitEcriture());
    TDatabase *db = Query->Database();
    // Inside a caller's transaction nothing is started, committed or rolled back here; that stays
    // with the caller.
    const bool own = db && !db->InTransaction();
    if (own)
        db->StartTransaction();
    try {
        // The count that decides a deletion and the deletion are one
        // transaction: a log row written since DeleteModele retires the model.
        for (qsizetype i = Deleted.size() - 1; i >= 0; --i) {
            auto *m = static_cast<TModeleDocument *>(Deleted[i]);
            if (!m->IsRetiredWhenUsed() || CountUses(m) == 0)
                continue;
            // Walking from the end keeps removal harmless: taking out entry 2 of three leaves
            // entries 1 and 0, still to be examined, where they were.
            Deleted.removeAt(i);
            m->Obsolete = true;
            m->State = osModified;
            // The model goes back among the live items, at the end and not at its place in title
            // order, before the base Save runs and handles it as a change.
            Items.append(m);
        }
        TDistributor::Save();
    } catch (...) {
        if (own)
            db->Rollback();
        throw;
    }
    if (own)
        db->Commit();
    return true;
}

TModelesDocuments *TEcole::GetModelesDocuments()
{
    return Cache(TCacheEcole::ModelesDocuments).GetOrCreate<TModelesDocuments>([] {
        return std::make_unique<TModelesDocuments>();
    });
}
