#pragma once

#include "category.h"

#include <QAbstractListModel>
#include <QJSValue>
#include <QVariantList>

namespace Tarvune {

// The QML list of landmark categories. Unbound (no store), it is a plain list of Category values
// that the application fills and edits. Bound to a landmark store, it mirrors the store's
// categories (or one landmark's) and its edits act on the store: binding waits for the landmark
// stores, so every model is unbound for now. GUI thread.
class CategoryModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int length READ count NOTIFY lengthChanged)

public:
    // From QML: store 4294967295 (none) and landmark -1, so the model starts unbound and empty.
    explicit CategoryModel(QObject *parent = nullptr);
    CategoryModel(unsigned storeId, int landmarkId, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool isBound() const { return m_bound; }

signals:
    void lengthChanged();

public slots:
    // Unbinds the model and fills it with the generic categories of the numbers in the array
    // (other elements are skipped); an id that names no category gives an empty one.
    void setGenericCategories(const QJSValue &categories);
    // Appends the other model's rows; without duplicates only those not already here.
    void merge(Tarvune::CategoryModel *model, bool allowDuplicates = false);
    int count() const;
    // Refills a bound model from its store; an unbound one ends empty.
    void update();
    Tarvune::Category categoryById(int id) const;
    Tarvune::Category get(int index) const;
    bool append(const Tarvune::Category &category);
    bool remove(int index);
    bool remove(const Tarvune::Category &category);
    // Empties the model and unbinds it.
    void clear();
    int indexOf(const Tarvune::Category &category) const;

private:
    QVariantList m_categories; // each a Category
    bool m_bound = false;      // a store is held (never yet: the stores are not built)
    int m_landmarkId = -1;     // above 0: only that landmark's category
};

} // namespace Tarvune
