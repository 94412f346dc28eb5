// Dense row-major matrix of 32-bit floats with value semantics. Misuse is
// logged (tag IMatrixLib) and answered with a null matrix or a scratch
// element; nothing aborts. Matrices of up to kInlineCapacity elements keep
// their elements inside the object, so the 8x8 Kalman matrices never touch
// the heap.
#pragma once

#include <cstring>
#include <string>

namespace ZQCF {

class CMatrix {
public:
    // Elements held inside the object; larger matrices use the heap.
    static constexpr int kInlineCapacity = 64;
    // Largest element count a matrix may hold; a larger request is treated
    // as a failed allocation.
    static constexpr long long kMaxElementCount = 1LL << 26;

    // Null matrix: row = col = 0, no buffer.
    CMatrix();
    // Zero-filled rows x cols; mode "identity" puts 1.0 on the leading
    // diagonal, "rand" fills with rand() / 100.0f, any other word stays
    // zero. A non-positive count gives a null matrix.
    CMatrix(int rows, int cols, const std::string& mode);
    // Every element set to value; a non-positive count gives a null matrix.
    CMatrix(int rows, int cols, float value);
    CMatrix(const CMatrix& other) { CopyFrom(other); }
    CMatrix& operator=(const CMatrix& other);
    ~CMatrix();

    // Writable element (i, j). An index outside the matrix or a null matrix
    // logs an error and yields a zeroed scratch element of this matrix.
    float& at(int i, int j);
    // Element (i, j); 0.0f for an index outside the matrix or a null matrix.
    float get(int i, int j) const
    {
        return (i < 0 || j < 0 || null() || i >= row || j >= col) ? 0.0f : data[i * col + j];
    }
    bool null() const { return data == nullptr || row < 1 || col < 1; }
    int GetRow() const { return row; }
    int GetCol() const { return col; }

    // Sum, difference and products. A null operand or a shape mismatch logs
    // one error naming the failure code (8403 sum, 8404 difference, 8405
    // matrix product, 8406 scalar product) and yields a null matrix, as does
    // a failed allocation of the result. Sum, difference and scalar product
    // take one float operation per element.
    CMatrix operator+(const CMatrix& other) const;
    CMatrix operator-(const CMatrix& other) const;
    // Element (i, j) is the float sum, starting from +0 and in ascending k, of
    // A(i, k) * B(k, j), each product rounded to float before it is added (no
    // fused multiply-add). The Kalman shortcut's exactness rests on this
    // order: a term with an exact zero factor and a finite other factor adds
    // nothing to such a sum, so skipping it gives the same bits.
    CMatrix operator*(const CMatrix& other) const;
    CMatrix operator*(float scalar) const;

    CMatrix transpose() const;
    // Matrix of this shape, zero except 1.0 at (k, k).
    CMatrix identity() const;
    // n x n with n = row * col, the elements in row-major order on its
    // diagonal.
    CMatrix diagonal() const;
    // Element-wise square.
    CMatrix square() const;
    CMatrix zeros() const;
    CMatrix ones() const;
    // Inverse by Doolittle LU without pivoting; a zero pivot gives non-finite
    // entries without a message. Null for a null or non-square matrix.
    CMatrix invert() const;

    // Copies block into this matrix at (r0, c0); does nothing when either is
    // null or the block does not fit.
    void setBlock(int r0, int c0, const CMatrix& block);
    // Reshape to i x j keeping the row-major element order; requires a
    // matrix that is not null, positive i and j, and row * col == i * j.
    void resize(int i, int j);
    // Writes the name, the shape and every element (as an integer) to the
    // debug log.
    void display(const std::string& name) const;

    // Row-major elements, row * col of them; null for a null matrix.
    float* data = nullptr;
    int row = 0;
    int col = 0;

private:
    // Sets the shape and obtains a zeroed buffer; on failure logs
    // "calloc fail" with the given line and leaves the matrix null.
    void Allocate(int rows, int cols, int failLine);
    // Takes other's shape and a copy of its elements.
    void CopyFrom(const CMatrix& other)
    {
        row = other.row;
        col = other.col;
        data = nullptr;
        if (other.null()) {
            return;
        }
        if (other.data != other.inlineData) {
            CopyHeapData(other);
            return;
        }
        CopyInlineBlock(inlineData, other.inlineData, static_cast<long long>(row) * col);
        data = inlineData;
    }
    void CopyHeapData(const CMatrix& other);
    // Inline matrices keep the first 8, 32 or 64 elements of their buffer
    // initialised, the fewest that hold all their elements, so that copies
    // move one fixed-size block: a fixed-size copy compiles to plain vector
    // moves where a copy of any other length calls the library.
    static void CopyInlineBlock(float* to, const float* from, long long count)
    {
        if (count <= 8) {
            std::memcpy(to, from, 8 * sizeof(float));
        } else if (count <= 32) {
            std::memcpy(to, from, 32 * sizeof(float));
        } else {
            std::memcpy(to, from, kInlineCapacity * sizeof(float));
        }
    }
    void Release();
    int Count() const;

    float* heapData = nullptr;  // owned buffer of a matrix too large to be inline
    float inlineData[kInlineCapacity];
    float scratch = 0.0f;
};

}  // namespace ZQCF
