/*
 * Registers a small schema of articles and their lines, and wraps its two tables in collections
 * built on the framework's base classes, so that tests can load, add and save rows. Each
 * collection names its query and key in SetSQL, turns rows into objects in LoadItems and copies an
 * object back to the query's fields in WriteItem. RegisterCoreTestTables has to run before the
 * test database is built, because the collections load in their constructors and select from these
 * tables. ARTICLE_LIGNE is mapped twice, as the detail of one article and by its two-column key,
 * with TLigne serving both.
 */
#pragma once

#include "core/CoreSchema.h"
#include "core/SqlValues.h"
#include "core/TBaseClasse.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"

#include <memory>

// Small tables and collections that exercise the framework.
inline void RegisterCoreTestTables()
{
    RegisterCoreSchema();
    SchemaModule m;
    m.name = QStringLiteral("core-tests");
    m.tables.push_back({QStringLiteral("ARTICLE"),
                        {Int(QStringLiteral("ARTICLE_ID"), true), Text(QStringLiteral("NOM"), 30),
                         Int(QStringLiteral("QUANTITE")), DateTime(QStringLiteral("DATE_MAJ")),
                         Memo(QStringLiteral("REMARQUE")), Float(QStringLiteral("PRIX"))},
                        {QStringLiteral("ARTICLE_ID")},
                        {}});
    // The primary key is the pair, so NUM can start again for each article: (1, 1) and (2, 1) may
    // both exist.
    m.tables.push_back({QStringLiteral("ARTICLE_LIGNE"),
                        {Int(QStringLiteral("ARTICLE_ID"), true), Int(QStringLiteral("NUM"), true),
                         Text(QStringLiteral("TEXTE"), 30)},
                        {QStringLiteral("ARTICLE_ID"), QStringLiteral("NUM")},
                        {}});
    // ARTICLE gets no explicit start and the counter tests read it as 0, so its first draw gives
    // 1. AUTRE starts at 41, so its first draw gives 42.
    m.seed = [](TDatabase &db) {
        EnsureCounterRow(db, QStringLiteral("ARTICLE"));
        EnsureCounterRow(db, QStringLiteral("AUTRE"), 41);
    };
    Schema::Register(std::move(m));
}

// A second workstation's connection to the same database.
inline std::unique_ptr<TDatabase> OpenSecondWorkstation(const TConnectionProfile &profile)
{
    // The profile has to be set before Open(), which connects with it. The caller owns the
    // returned connection.
    auto db = std::make_unique<TDatabase>(QStringLiteral("dbitm-poste-b"));
    db->SetProfile(profile);
    db->Open();
    return db;
}

class TArticle : public TBaseObject
{
public:
    QString Nom;
    int Quantite = 0;
    QString Remarque;
    double Prix = 0;
};

class TArticles : public TDistributor
{
public:
    // Load() is called here and not left to a base constructor: while a base is being built,
    // virtual calls do not reach the SetSQL and LoadItems of this class.
    explicit TArticles(bool readOnly = false, TDatabase *db = nullptr) : TDistributor(readOnly, db)
    {
        Load();
    }
    // The cast is not checked at run time, so Items must hold nothing but TArticle objects,
    // including those a test passes to Add().
    TArticle *Get(int i) const { return static_cast<TArticle *>(Items[i]); }
    // Lets a test step in after an item is saved; AfterSaveItem passes it the item's index and
    // skips it while it is empty.
    std::function<void(int)> OnAfterSave;

protected:
    void SetSQL() override
    {
        SelectSQL = QStringLiteral("SELECT * FROM ARTICLE ORDER BY ARTICLE_ID");
        KeyField = QStringLiteral("ARTICLE_ID");
        // Names the COUNTERS row from which a new article's identifier is drawn on saving.
        CounterName = QStringLiteral("ARTICLE");
    }
    void LoadItems() override
    {
        // Next() has to end each pass, or Eof() would not be reached. DATE_MAJ has no member in
        // TArticle and is neither read here nor written below.
        while (!Query->Eof()) {
            auto *a = new TArticle;
            a->Id = Query->FieldByName(QStringLiteral("ARTICLE_ID")).AsInteger();
            a->Nom = Query->FieldByName(QStringLiteral("NOM")).AsString();
            a->Quantite = Query->FieldByName(QStringLiteral("QUANTITE")).AsInteger();
            a->Remarque = Query->FieldByName(QStringLiteral("REMARQUE")).AsString();
            a->Prix = Query->FieldByName(QStringLiteral("PRIX")).AsFloat();
            Items.append(a);
            Query->Next();
        }
    }
    void WriteItem(int index) override
    {
        const TArticle *a = Get(index);
        Query->FieldByName(QStringLiteral("NOM")).SetAsString(a->Nom);
        Query->FieldByName(QStringLiteral("QUANTITE")).SetAsInteger(a->Quantite);
        SetFieldText(Query->FieldByName(QStringLiteral("REMARQUE")), a->Remarque);
        Query->FieldByName(QStringLiteral("PRIX")).SetAsFloat(a->Prix);
        // Lets a test choose the identifier: a positive Id is used when a row is being inserted
        // and its key field is still empty. A new article's Id is -1, which leaves the field
        // alone, and an edited row keeps its key.
        if (a->Id > 0 && Query->State() == TDataSetState::dsInsert &&
            Query->FieldByName(QStringLiteral("ARTICLE_ID")).IsNull())
            Query->FieldByName(QStringLiteral("ARTICLE_ID")).SetAsInteger(a->Id);
    }
    void AfterSaveItem(int index) override
    {
        if (OnAfterSave)
            OnAfterSave(index);
    }
};

// The inherited Id carries NUM, which is unique only within one article; ArticleId completes the
// key.
class TLigne : public TBaseObject
{
public:
    int ArticleId = 0;
    QString Texte;
};

// The lines of one article, told apart by NUM.
class TLignes : public TMasterDetail
{
public:
    // m_article is initialised before the body runs, which Load() needs because SetSQL puts it in
    // the WHERE clause.
    explicit TLignes(int articleId) : m_article(articleId) { Load(); }
    TLigne *Get(int i) const { return static_cast<TLigne *>(Items[i]); }

protected:
    void SetSQL() override
    {
        SelectSQL = QStringLiteral("SELECT * FROM ARTICLE_LIGNE WHERE ARTICLE_ID = ") + QString::number(m_article) +
                    QStringLiteral(" order by NUM");
        KeyField = QStringLiteral("NUM");
        CounterName = QStringLiteral("ARTICLE_LIGNE");
    }
    void LoadItems() override
    {
        while (!Query->Eof()) {
            auto *l = new TLigne;
            l->Id = Query->FieldByName(QStringLiteral("NUM")).AsInteger();
            l->ArticleId = Query->FieldByName(QStringLiteral("ARTICLE_ID")).AsInteger();
            l->Texte = Query->FieldByName(QStringLiteral("TEXTE")).AsString();
            Items.append(l);
            Query->Next();
        }
    }
    void WriteItem(int index) override
    {
        const TLigne *l = Get(index);
        // The article number comes from the collection and not from the line's own ArticleId, so a
        // line added with ArticleId still 0 is stored under this article.
        Query->FieldByName(QStringLiteral("ARTICLE_ID")).SetAsInteger(m_article);
        Query->FieldByName(QStringLiteral("NUM")).SetAsInteger(l->Id);
        Query->FieldByName(QStringLiteral("TEXTE")).SetAsString(l->Texte);
    }

private:
    int m_article;
};

// The same lines seen as a table with a two-column key.
class TLignesMulti : public TDistributorMultiKey
{
public:
    TLignesMulti() { Load(); }
    TLigne *Get(int i) const { return static_cast<TLigne *>(Items[i]); }
    // Adds a line whose two key numbers the caller already knows, and returns it for further
    // changes.
    TLigne *AddLigne(int article, int num, const QString &texte)
    {
        auto *l = new TLigne;
        l->ArticleId = article;
        l->Id = num;
        l->Texte = texte;
        Add(l);
        l->Key = QVariantList{article, num};
        return l;
    }

protected:
    void SetSQL() override
    {
        SelectSQL = QStringLiteral("SELECT * FROM ARTICLE_LIGNE ORDER BY ARTICLE_ID, NUM");
        KeyFields = QStringLiteral("ARTICLE_ID;NUM");
        // Two columns make the key and no counter supplies them, so the single-key settings stay
        // empty.
        KeyField.clear();
        CounterName.clear();
    }
    void LoadItems() override
    {
        while (!Query->Eof()) {
            auto *l = new TLigne;
            l->ArticleId = Query->FieldByName(QStringLiteral("ARTICLE_ID")).AsInteger();
            l->Id = Query->FieldByName(QStringLiteral("NUM")).AsInteger();
            l->Key = QVariantList{l->ArticleId, l->Id};
            l->Texte = Query->FieldByName(QStringLiteral("TEXTE")).AsString();
            Items.append(l);
            Query->Next();
        }
    }
    void WriteItem(int index) override
    {
        const TLigne *l = Get(index);
        // No master article is fixed here as in TLignes, so both key columns come from the item.
        Query->FieldByName(QStringLiteral("ARTICLE_ID")).SetAsInteger(l->ArticleId);
        Query->FieldByName(QStringLiteral("NUM")).SetAsInteger(l->Id);
        Query->FieldByName(QStringLiteral("TEXTE")).SetAsString(l->Texte);
    }
};
